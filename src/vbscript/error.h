// Script errors: VBScript's numbers and descriptions, and the exception that carries one with
// the script position where it happened. Pure data, any thread.
#pragma once

#include <stdexcept>
#include <string>

namespace zindo::vbscript {

// The error numbers scripts see (Err.Number).
enum ErrorCode : int {
    kErrInvalidCall = 5,          // Invalid procedure call or argument
    kErrOverflow = 6,
    kErrOutOfMemory = 7,
    kErrSubscript = 9,            // Subscript out of range
    kErrFixedArray = 10,          // This array is fixed or temporarily locked
    kErrDivByZero = 11,
    kErrTypeMismatch = 13,
    kErrOutOfString = 14,         // Out of string space
    kErrOutOfStack = 28,
    kErrUndefinedProc = 35,       // Sub or Function not defined
    kErrObjectNotSet = 91,        // Object variable not set
    kErrForNotInit = 92,
    kErrInvalidNull = 94,         // Invalid use of Null
    kErrNotAnArray = 13,
    kErrObjectRequired = 424,
    kErrCantCreate = 429,         // ActiveX component can't create object
    kErrNoProperty = 438,         // Object doesn't support this property or method
    kErrWrongArgs = 450,          // Wrong number of arguments or invalid property assignment
    kErrKeyExists = 457,
    kErrUnsupportedType = 458,    // Variable uses an Automation type not supported in VBScript          // This key is already associated with an element of this collection
    kErrNotEnumerable = 451,      // Object not a collection
    kErrUndefinedVar = 500,       // Variable is undefined
    kErrIllegalAssign = 501,      // Illegal assignment
    kErrSyntax = 1002,
    kErrExpectedEnd = 1012,       // Expected 'End'
    kErrNameRedefined = 1041,
    kErrTimeout = 1100,           // our own: the host's time or step limit ended the run
};

// VBScript's description of an error number ("Unknown runtime error" for others).
std::string ErrorDescription(int number);

// The kind of error a report names for an error the engine raised while running.
inline constexpr const char* kRuntimeErrorKind = "VBScript runtime error";

class ScriptError : public std::runtime_error {
public:
    ScriptError(int number, std::string description, int line = 0, int column = 0)
        : std::runtime_error(description), number(number), description(std::move(description)),
          line(line), column(column) {}
    explicit ScriptError(int number) : ScriptError(number, ErrorDescription(number)) {}
    int number;
    std::string description;
    std::string source = kRuntimeErrorKind;
    // What Err.Raise gave besides number, source and description.
    std::string helpFile;
    int32_t helpContext = 0;
    int line;    // 1-based; 0 when not known yet
    int column;  // 1-based
    // Errors a script cannot catch with On Error (limits of the host).
    bool fatal = false;
};

}  // namespace zindo::vbscript
