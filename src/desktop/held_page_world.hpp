#pragma once
// Keeps the script world of a window's page held by the shell for as long as that page lives.
//
// Each message a page sends holds its script world's context until the shell has taken it. When
// the last one in flight is taken, the script engine counts the release as a whole heap let go (a
// tenth of the page's heap each time) and brings its next full collection of that heap nearer: a
// project switch's bridge calls, made one after another, had one start 0.3 to 1 s later every
// second or third switch, keeping the page busy for 20 ms more. The world posts one message at its
// start that the shell keeps unanswered: while that one is held, no other message's release is the
// last, and the engine collects on what the page allocates.

typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitScriptMessageReply WebKitScriptMessageReply;

namespace varnok::shell::desktop {

class HeldPageWorld {
public:
    // The channel the world's script posts its one message on, at the page's start.
    static constexpr const char* channel = "hold";

    HeldPageWorld(WebKitUserContentManager* manager, const char* world);
    // Lets the page's world go: the window closes.
    ~HeldPageWorld();
    HeldPageWorld(const HeldPageWorld&) = delete;
    HeldPageWorld& operator=(const HeldPageWorld&) = delete;

private:
    static int on_hold(WebKitUserContentManager* manager, void* value, WebKitScriptMessageReply* reply, void* self);

    WebKitUserContentManager* manager_;
    WebKitScriptMessageReply* held_ = nullptr;  // the present page's message, never answered
};

}  // namespace varnok::shell::desktop
