// Stands in for the header widl would make of ole_base.idl: the real OLE declarations.
#pragma once
#include <oaidl.h>
