#pragma once
// Settings the app gives its own toolkits (GTK, WebKit and the pages' script engine) through its
// environment, where they read them and which WebKit's processes inherit. A setting the person made
// in the environment stays. Call before the toolkit starts, after the children's environment has
// been copied, so that no agent inherits them; the applications the app opens for the person are
// launched without them (`launch_context_without_own_settings`).

typedef struct _GAppLaunchContext GAppLaunchContext;

namespace varnok::shell::desktop {

// Sets `name` to `value` unless the environment names it already.
void set_for_own_toolkits(const char* name, const char* value);

// A new launch context whose environment lacks what `set_for_own_toolkits` set. The caller owns it.
GAppLaunchContext* launch_context_without_own_settings();

}  // namespace varnok::shell::desktop
