// What the walker holds and has walked: the route with its companion, creatures and items,
// the caught, found and received slots, the special holdings and the seven-day history.
#pragma once

#include <array>

#include "tools/inspect/image_view.h"
#include "tools/inspect/walker_report.h"

Route decode_route(const ImageView& image, bool variant);
// A 16-byte creature record at `address`, matched against the route's creatures.
CreatureRecord decode_creature(const ImageView& image, u32 address, const Route& route);
int route_item_index(const Route& route, u16 id);
int route_creature_index(const Route& route, u16 id);

std::vector<std::pair<int, CreatureRecord>> decode_caught(const ImageView& image, const Route& route);
std::vector<ItemSlot> decode_found(const ImageView& image, const Route& route);
std::vector<ItemSlot> decode_received(const ImageView& image, const Route& route);
SpecialHoldings decode_specials(const ImageView& image, const Route& route);
std::array<u32, 7> decode_daily_steps(const ImageView& image);
