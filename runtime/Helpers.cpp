#include "runtime/Helpers.h"
