// "VBScript.RegExp" (also "New RegExp"): Pattern, IgnoreCase, Global, Multiline; Test, Execute
// (a collection of matches with their positions and groups) and Replace ($1..$99, $&, $`, $',
// $$). Patterns are compiled with PCRE2 in the JavaScript-like dialect scripts write. Engine
// thread only; each object owns its compiled pattern.
#pragma once

#include <memory>

#include "vbscript/object.h"

namespace zindo::vbscript {

std::shared_ptr<Object> MakeRegExp(std::shared_ptr<MemoryMeter> meter);

}  // namespace zindo::vbscript
