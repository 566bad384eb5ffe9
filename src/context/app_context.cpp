/*
 * Assembles the context with one configured window, "main", sized 1280 by 820 with a 720 by 480
 * minimum, and moves the asset table in.
 */
#include "context/app_context.hpp"

#include "context/built_in.hpp"

namespace varnok::context {

AppContext app_context(WebAssetTable assets) {
    return AppContext{
        std::string(product_name),
        std::string(version),
        std::string(identifier),
        {WindowConfig{"main", "index.html", "varnok", 1280, 820, 720, 480}},
        std::move(assets),
        permission_table(),
    };
}

}  // namespace varnok::context
