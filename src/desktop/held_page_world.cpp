/*
 * Takes the reply object of the message posted on the hold channel and keeps a reference to it,
 * unanswered, until the next such message or the destructor.
 */
#include "desktop/held_page_world.hpp"

#include <webkit2/webkit2.h>

#include <string>

namespace varnok::shell::desktop {

HeldPageWorld::HeldPageWorld(WebKitUserContentManager* manager, const char* world)
    : manager_(WEBKIT_USER_CONTENT_MANAGER(g_object_ref(manager))) {
    // Connected before the channel is registered, so that no message can arrive unheard.
    g_signal_connect(manager_, (std::string("script-message-with-reply-received::") + channel).c_str(),
                     G_CALLBACK(on_hold), this);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager_, channel, world);
}

HeldPageWorld::~HeldPageWorld() {
    // The manager may outlive this object, and a later message would call on_hold with a dangling
    // pointer.
    g_signal_handlers_disconnect_by_data(manager_, this);
    if (held_) webkit_script_message_reply_unref(held_);
    g_object_unref(manager_);
}

// A page posts once, at its start: the one held before is of a page that is gone.
int HeldPageWorld::on_hold(WebKitUserContentManager*, void*, WebKitScriptMessageReply* reply, void* self) {
    auto* hold = static_cast<HeldPageWorld*>(self);
    if (hold->held_) webkit_script_message_reply_unref(hold->held_);
    hold->held_ = webkit_script_message_reply_ref(reply);
    return TRUE;
}

}  // namespace varnok::shell::desktop
