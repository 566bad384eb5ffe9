/*
 * Gives pages two commands, a message box and a file or folder chooser. Each handler reads its
 * arguments on the calling thread, posts the GTK work to the application's loop and blocks on a
 * future until the response signal fills the promise. The handlers must therefore not run on the
 * loop thread, which has to show the dialog and deliver its answer. Windows are passed by label
 * and looked up only once the posted work runs.
 */
#include "desktop/dialog_facility.hpp"

#include "core/application.hpp"
#include "core/command_table.hpp"
#include "desktop/windows.hpp"

#include <gtk/gtk.h>

#include <future>
#include <vector>

namespace varnok::shell::desktop {
namespace {

// Pairs the text on a button with its GTK response code, so that the code that comes back can be
// turned into the text the page gets.
struct Button {
    std::string label;
    int response;
};

// Shows the dialog that `make` builds on the loop and waits for its answer.
Json run_dialog(core::Application& app, std::function<GtkWidget*()> make, std::function<Json(GtkWidget*, int)> answer) {
    // The promise is shared because the posted work outlives its own call: the response handler
    // fills the promise later, long after that closure has returned.
    auto promise = std::make_shared<std::promise<Json>>();
    auto answered = promise->get_future();
    app.loop().post([make = std::move(make), answer = std::move(answer), promise] {
        GtkWidget* dialog = make();
        struct Pending {
            std::function<Json(GtkWidget*, int)> answer;
            std::shared_ptr<std::promise<Json>> promise;
        };
        // Signal data is a raw pointer, so the record lives on the heap and is freed with the
        // signal's closure.
        auto* pending = new Pending{answer, promise};
        g_signal_connect_data(
            dialog, "response", G_CALLBACK(+[](GtkDialog* dialog, int response, gpointer data) {
                auto* pending = static_cast<Pending*>(data);
                // The answer is worked out while the dialog still exists. Destroying it afterwards
                // disconnects the handler, which leads to the record being freed, but GLib keeps
                // the closure alive until this call returns.
                pending->promise->set_value(pending->answer(GTK_WIDGET(dialog), response));
                gtk_widget_destroy(GTK_WIDGET(dialog));
            }),
            pending, [](gpointer data, GClosure*) { delete static_cast<Pending*>(data); }, GConnectFlags(0));
        gtk_widget_show_all(dialog);
    });
    return answered.get();
}

GtkWindow* parent_of(const std::string& label) {
    auto window = Windows::instance().find(label);
    // With a null parent the dialog still opens, just not attached to a window.
    return window && window->widget() ? GTK_WINDOW(window->widget()) : nullptr;
}

std::vector<Button> message_buttons(const Json& buttons) {
    auto text = [&](const char* key, const char* fallback) {
        return buttons.is_object() && buttons[key].is_string() ? buttons[key].get<std::string>() : std::string(fallback);
    };
    // The test for "yes" comes before the one for "cancel" because a three-button request may name
    // both. Cancel stands last in both lists that have it, and message relies on that: its last
    // choice is the answer when the dialog is closed without a button.
    if (buttons.is_object() && buttons.contains("yes")) {
        return {{text("yes", "Yes"), GTK_RESPONSE_YES}, {text("no", "No"), GTK_RESPONSE_NO},
                {text("cancel", "Cancel"), GTK_RESPONSE_CANCEL}};
    }
    if (buttons.is_object() && buttons.contains("cancel")) {
        return {{text("ok", "Ok"), GTK_RESPONSE_OK}, {text("cancel", "Cancel"), GTK_RESPONSE_CANCEL}};
    }
    return {{text("ok", "Ok"), GTK_RESPONSE_OK}};
}

// A question starts with the focus, and Enter, on Cancel: the answer that acts (ending working
// agents, say) is pressed on purpose, never by a key meant for something else.
void focus_cancel(GtkWidget* dialog) {
    GtkWidget* cancel = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    // A dialog with only an Ok button has no cancel widget and keeps GTK's own default.
    if (!cancel) return;
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    gtk_widget_grab_focus(cancel);
}

GtkMessageType message_type(const std::string& kind) {
    if (kind == "warning") return GTK_MESSAGE_WARNING;
    if (kind == "error") return GTK_MESSAGE_ERROR;
    return GTK_MESSAGE_INFO;
}

Result<Json> message(core::CommandCall& call) {
    auto text = call.args.string("message");
    auto title = call.args.optional_string("title");
    auto kind = call.args.optional_string("kind");
    const Json* buttons = call.args.value("buttons", false);
    // One check after the reads covers all the arguments, before anything is shown.
    if (call.args.failed()) return call.args.failure();
    const std::string label(call.window);
    const auto choices = message_buttons(buttons ? *buttons : Json());
    return run_dialog(
        call.app,
        [=] {
            // The text goes in through "%s", so a percent sign in a message is shown as it is and
            // not taken as a format.
            GtkWidget* dialog = gtk_message_dialog_new(parent_of(label), GTK_DIALOG_MODAL, message_type(kind.value_or("")),
                                                       GTK_BUTTONS_NONE, "%s", text.c_str());
            if (title) gtk_window_set_title(GTK_WINDOW(dialog), title->c_str());
            for (const auto& button : choices) gtk_dialog_add_button(GTK_DIALOG(dialog), button.label.c_str(), button.response);
            focus_cancel(dialog);
            return dialog;
        },
        [=](GtkWidget*, int response) {
            // The page gets the label and not a code: with yes "Save", no "Discard" and cancel
            // "Back", pressing the second button answers "Discard", and closing the window answers
            // "Back".
            for (const auto& button : choices) {
                if (button.response == response) return Json(button.label);
            }
            return Json(choices.back().label);  // closed without a button: the last choice
        });
}

// The desktop's own file chooser (through the portal where the session has one), opening at the
// home folder rather than on a list of recent files.
Json run_file_chooser(core::Application& app, const std::string& title, const std::string& label, bool directory) {
    // The same wait as in run_dialog, written out again because a native chooser is not a
    // GtkWidget: it cannot be returned by that function's builder or destroyed as a widget.
    auto promise = std::make_shared<std::promise<Json>>();
    auto answered = promise->get_future();
    app.loop().post([=] {
        GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
            title.c_str(), parent_of(label),
            directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", "_Cancel");
        gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), g_get_home_dir());
        // A heap copy of the shared pointer keeps the promise alive for the handler and is deleted
        // with the signal's closure.
        auto* pending = new std::shared_ptr<std::promise<Json>>(promise);
        // The chooser holds itself until it answers; the answer lets it go.
        g_signal_connect_data(
            chooser, "response", G_CALLBACK(+[](GtkNativeDialog* chooser, int response, gpointer data) {
                // The answer stays null when the person cancels or closes the chooser, and also
                // when the choice has no local file name.
                Json path = nullptr;
                if (response == GTK_RESPONSE_ACCEPT) {
                    char* chosen = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
                    if (chosen) path = chosen;
                    g_free(chosen);
                }
                (*static_cast<std::shared_ptr<std::promise<Json>>*>(data))->set_value(path);
                // Balances the reference from gtk_file_chooser_native_new, so it comes after the
                // last use of the chooser.
                g_object_unref(chooser);
            }),
            pending, [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<std::promise<Json>>*>(data); },
            GConnectFlags(0));
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
    });
    return answered.get();
}

Result<Json> open(core::CommandCall& call) {
    const Json* options = call.args.value("options", false);
    if (call.args.failed()) return call.args.failure();
    // Options that are absent or not an object read as an empty object, so the lookups below need
    // no special case. It is a named variable because given may refer to it until the end of the
    // function.
    const Json none = Json::object();
    const Json& given = options && options->is_object() ? *options : none;
    const auto title_field = given.find("title");
    const auto directory_field = given.find("directory");
    const std::string title =
        title_field != given.end() && title_field->is_string() ? title_field->get<std::string>() : "";
    // Anything but a boolean true opens the file chooser rather than the folder one.
    const bool directory =
        directory_field != given.end() && directory_field->is_boolean() && directory_field->get<bool>();
    return run_file_chooser(call.app, title, std::string(call.window), directory);
}

}  // namespace

void register_dialog_facility(core::CommandTable& facilities) {
    // Both commands wait for a person, for as long as that takes, and are registered as async for
    // that reason.
    facilities.add("plugin:dialog|message", core::Runs::async, message);
    facilities.add("plugin:dialog|open", core::Runs::async, open);
}

}  // namespace varnok::shell::desktop
