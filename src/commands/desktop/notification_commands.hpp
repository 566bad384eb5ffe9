#pragma once
// Desktop notifications about a card; a click brings the card back.

namespace varnok::core {
class CommandTable;
}

namespace varnok::app {

void register_notification_commands(core::CommandTable& table);

}  // namespace varnok::app
