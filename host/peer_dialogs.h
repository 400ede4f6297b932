// The dialogs of the Infrared menu's commands that ask something first: the owner's name to
// register, the gift, the special event, and the factory test's warning with its mode. Each
// dialog is opened by its menu item and gives back the command once the user confirms.
#pragma once

#include <optional>

#include "frontend/content_pack.h"
#include "frontend/peer_actions.h"

void open_register_dialog();
void open_gift_dialog();
void open_event_dialog();
void open_factory_test_dialog();

// Each lays its dialog out when it is open; the command in the frame the user confirms.
std::optional<PeerCommand> register_dialog(const ContentPack* pack);
std::optional<PeerCommand> gift_dialog();
std::optional<PeerCommand> event_dialog();
std::optional<PeerCommand> factory_test_dialog();

// Lets go of the name's picture.
void close_register_dialog();
