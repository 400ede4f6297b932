// The content pack the build generated (build/pack), loaded once per test program: what the
// peers send and the inspector names.
#pragma once

#include "frontend/content_pack.h"

const ContentPack& built_pack();
