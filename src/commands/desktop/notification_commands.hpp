#pragma once
// Desktop notifications about a card; a click brings the card back.

namespace varnok::app {

class CommandTable;

void register_notification_commands(CommandTable& table);

}  // namespace varnok::app
