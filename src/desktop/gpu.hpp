#pragma once
// Whether the pages can be drawn by a GPU, and what the toolkits are told when they cannot.

namespace varnok::shell::desktop {

// A GPU render node exists. Without one (a virtual display, a machine without a GPU) the
// accelerated compositor draws nothing, and the pages are drawn in software.
bool has_render_node();

// Without a render node: the toolkit probes no GL, WebKit keeps its frames in shared memory
// instead of DMA buffers and does not look for a render node through EGL. Each would only load
// the software GL driver into this process (most of a second and many megabytes at start) for
// drawing that happens on the CPU anyway. Set as toolkit_settings.hpp says.
void draw_without_gl_unless_a_gpu();

}  // namespace varnok::shell::desktop
