#pragma once

#include "settings/IniDocument.h"
