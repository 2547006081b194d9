/*
 * Implements Value construction and the heap objects behind strings and arrays, charging their
 * sizes to an optional MemoryMeter. Strings charge their byte length when made and when appended
 * to, and release it on destruction. Arrays charge sizeof(Value) per element on every resize. When
 * an array dies, its object and array elements pass to MemoryMeter::bury, which destroys them in a
 * loop so that deeply nested containers do not recurse. The file also supplies type names, VarType
 * numbers and error message texts.
 */
#include "vbscript/value.h"

#include "vbscript/error.h"
#include "vbscript/object.h"

#include <algorithm>

namespace zindo::vbscript {

namespace {
// What one array element costs the meter.
constexpr size_t kElementBytes = sizeof(Value);
// Returned by text() for an empty string, which has no heap data.
const std::string kEmptyText;
}  // namespace

// The charge equals text.size(); appendText charges each addition, so the destructor's release of
// the final size balances both.
StringData::StringData(std::string t, std::shared_ptr<MemoryMeter> m) : text(std::move(t)), meter(std::move(m)) {
    if (meter) meter->charge(text.size());
}

StringData::~StringData() {
    if (meter) meter->release(text.size());
}

Value Value::str(std::string s, std::shared_ptr<MemoryMeter> meter) {
    Value v;
    v.type_ = VType::String;
    // An empty string allocates nothing.
    if (!s.empty()) v.heap_ = std::make_shared<StringData>(std::move(s), std::move(meter));
    return v;
}

// The value must already hold StringData; the pointer is dereferenced unchecked.
void Value::appendText(std::string_view more) {
    auto* data = static_cast<StringData*>(heap_.get());
    data->text += more;
    if (data->meter) data->meter->charge(more.size());
}

Value Value::object(std::shared_ptr<Object> o) {
    Value v;
    v.type_ = VType::Object;
    v.heap_ = std::move(o);
    return v;
}

Value Value::array(std::shared_ptr<Array> a) {
    Value v;
    v.type_ = VType::Array;
    v.heap_ = std::move(a);
    return v;
}

// The smallest type that holds n: 100 gives Integer, 40000 gives Long, 3000000000 gives Double.
Value Value::number(int64_t n) {
    if (n >= -32768 && n <= 32767) return integer(static_cast<int>(n));
    if (n >= INT32_MIN && n <= INT32_MAX) return lng(static_cast<int32_t>(n));
    return dbl(static_cast<double>(n));
}

// Empty, Boolean and Date count as numeric; Null, String, Object and Array do not.
bool Value::isNumeric() const {
    switch (type_) {
    case VType::Empty: case VType::Boolean: case VType::Byte: case VType::Integer:
    case VType::Long: case VType::Single: case VType::Double: case VType::Currency: case VType::Date:
        return true;
    default:
        return false;
    }
}

const std::string& Value::text() const {
    if (!heap_) return kEmptyText;
    return static_cast<const StringData*>(heap_.get())->text;
}

// Default for objects that are not collections: For Each over them raises the not-enumerable
// error.
std::vector<Value> Object::enumerate() { throw ScriptError(kErrNotEnumerable); }

Array::Array(std::vector<int32_t> upper, bool fixed, std::shared_ptr<MemoryMeter> meter)
    : upper_(std::move(upper)), fixed_(fixed), meter_(std::move(meter)) {
    // Allocates the elements and charges the meter for them.
    resize(upper_, false);
}

Array::~Array() {
    if (!meter_) return;
    meter_->release(charged_);
    // Nested arrays and objects go to the graveyard rather than being destroyed inside this
    // destructor.
    meter_->bury(items_);
}

// Moves object and array elements into graveyard_ and destroys them one at a time. If destroying
// one runs another Array destructor, that nested bury sees draining_ set, only appends its
// elements and returns, and the outer loop picks them up. Stack depth therefore stays constant
// however deeply the containers nest.
void MemoryMeter::bury(std::vector<Value>& values) {
    for (Value& v : values) {
        if (v.isObject() || v.isArray()) graveyard_.push_back(std::move(v));
    }
    values.clear();
    if (draining_) return;
    draining_ = true;
    while (!graveyard_.empty()) {
        Value last = std::move(graveyard_.back());
        graveyard_.pop_back();
        // `last` goes here; what it held lands in the graveyard instead of recursing.
    }
    draining_ = false;
}

// Bounds start at 0 and the first index varies fastest. With upper {2,3}, the index (1,2) is
// offset 1 + 2*3 = 7. Returns null when the number of indices differs from the number of
// dimensions, or when any index is out of range.
Value* Array::at(const int32_t* idx, size_t n) {
    if (n != upper_.size() || n == 0) return nullptr;
    size_t offset = 0;
    size_t stride = 1;
    for (size_t d = 0; d < n; ++d) {
        if (idx[d] < 0 || idx[d] > upper_[d]) return nullptr;
        offset += static_cast<size_t>(idx[d]) * stride;
        stride *= static_cast<size_t>(upper_[d]) + 1;
    }
    return &items_[offset];
}

void Array::resize(std::vector<int32_t> upper, bool preserve) {
    size_t count = upper.empty() ? 0 : 1;
    // A negative upper bound gives that dimension zero elements: upper {-1} holds nothing, and no
    // dimensions at all hold nothing.
    for (int32_t u : upper) count *= static_cast<size_t>(std::max(u + 1, 0));
    // With Preserve and the same number of dimensions the vector is resized in place; otherwise
    // every element is reset to Empty.
    if (preserve && !upper_.empty() && upper.size() == upper_.size()) {
        // Only the last dimension changes: the stored order keeps earlier elements in place.
        items_.resize(count);
    } else {
        items_.assign(count, Value());
    }
    upper_ = std::move(upper);
    if (meter_) {
        // Releases the old charge before charging the new one, so the meter tracks only the
        // current size.
        meter_->release(charged_);
        charged_ = count * kElementBytes;
        meter_->charge(charged_);
    }
}

std::shared_ptr<Array> Array::clone() const {
    // Created with no dimensions, so the constructor charges nothing; the charge for the copied
    // elements is added below.
    auto copy = std::make_shared<Array>(std::vector<int32_t>{}, fixed_, meter_);
    copy->upper_ = upper_;
    copy->items_ = items_;
    for (Value& v : copy->items_) {
        // Nested arrays are cloned recursively, so the copy shares no array with the original.
        if (v.isArray()) v = Value::array(v.array()->clone());
    }
    if (meter_) {
        copy->charged_ = copy->items_.size() * kElementBytes;
        meter_->charge(copy->charged_);
    }
    return copy;
}

std::string TypeNameOf(const Value& v) {
    switch (v.type()) {
    case VType::Empty: return "Empty";
    case VType::Null: return "Null";
    case VType::Boolean: return "Boolean";
    case VType::Byte: return "Byte";
    case VType::Integer: return "Integer";
    case VType::Long: return "Long";
    case VType::Single: return "Single";
    case VType::Double: return "Double";
    case VType::Currency: return "Currency";
    case VType::Date: return "Date";
    case VType::String: return "String";
    // An object value without an object names itself "Nothing".
    case VType::Object: return v.object() ? v.object()->typeName() : "Nothing";
    case VType::Array: return "Variant()";
    }
    return "Unknown";
}

// The VarType number is the enum's value.
int VarTypeOf(const Value& v) { return static_cast<int>(v.type()); }

// Any number not listed gives "Unknown runtime error".
std::string ErrorDescription(int number) {
    switch (number) {
    case 5: return "Invalid procedure call or argument";
    case 6: return "Overflow";
    case 7: return "Out of memory";
    case 9: return "Subscript out of range";
    case 10: return "This array is fixed or temporarily locked";
    case 11: return "Division by zero";
    case 13: return "Type mismatch";
    case 14: return "Out of string space";
    case 28: return "Out of stack space";
    case 35: return "Sub or Function not defined";
    case 91: return "Object variable not set";
    case 92: return "For loop not initialized";
    case 94: return "Invalid use of Null";
    case 424: return "Object required";
    case 429: return "ActiveX component can't create object";
    case 438: return "Object doesn't support this property or method";
    case 450: return "Wrong number of arguments or invalid property assignment";
    case 451: return "Object not a collection";
    case 457: return "This key is already associated with an element of this collection";
    case 458: return "Variable uses an Automation type not supported in VBScript";
    case 500: return "Variable is undefined";
    case 501: return "Illegal assignment";
    case 1002: return "Syntax error";
    case 1005: return "Expected '('";
    case 1006: return "Expected ')'";
    case 1010: return "Expected identifier";
    case 1011: return "Expected '='";
    case 1013: return "Invalid number";
    case 1014: return "Invalid character";
    case 1024: return "Expected statement";
    case 1050: return "Expected 'Then'";
    case 1025: return "Expected end of statement";
    case 1032: return "Invalid character";
    case 1033: return "Unterminated string constant";
    case 1037: return "Invalid use of 'Me' keyword";
    case 1044: return "Cannot use parentheses when calling a Sub";
    case 1012: return "Expected 'End'";
    case 1041: return "Name redefined";
    case 1100: return "Script ran past its time or step limit";
    default: return "Unknown runtime error";
    }
}

}  // namespace zindo::vbscript
