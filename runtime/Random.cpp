#include "runtime/Random.h"
