#include "vesklib/widgets/ParamWidget.h"
