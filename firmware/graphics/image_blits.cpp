#include "firmware/graphics/image_blits.h"
