#include "thermochron/memory_image.h"
