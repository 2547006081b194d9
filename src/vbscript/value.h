// The script value: one tagged variant holding every subtype a script sees (Empty, Null,
// Boolean, Byte, Integer, Long, Double, Currency, Date, String, Object/Nothing, arrays).
// Values are plain data; strings are shared immutable text, objects and arrays are shared by
// reference (assignment copies arrays explicitly, see Array::clone). One thread owns them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zindo::vbscript {

// VarType numbers as scripts see them.
enum class VType : uint16_t {
    Empty = 0, Null = 1, Integer = 2, Long = 3, Single = 4, Double = 5, Currency = 6, Date = 7,
    String = 8, Object = 9, Boolean = 11, Byte = 17, Array = 8204  // vbArray + vbVariant
};

class Object;
class Array;
class MemoryMeter;

// Text of a string value; charges its size to a meter while it lives.
struct StringData {
    StringData(std::string text, std::shared_ptr<MemoryMeter> meter);
    ~StringData();
    StringData(const StringData&) = delete;
    StringData& operator=(const StringData&) = delete;
    std::string text;
    std::shared_ptr<MemoryMeter> meter;
};

class Value {
public:
    Value() = default;
    static Value null() { Value v; v.type_ = VType::Null; return v; }
    // The 32-bit subtypes fill the whole 64-bit payload (sign-extended, read back through its
    // low half), so copying a value just made reads what was written in one piece.
    static Value boolean(bool b) { Value v; v.type_ = VType::Boolean; v.c_ = b ? -1 : 0; return v; }
    static Value byte(int b) { Value v; v.type_ = VType::Byte; v.c_ = b; return v; }
    static Value integer(int i) { Value v; v.type_ = VType::Integer; v.c_ = i; return v; }
    static Value lng(int32_t i) { Value v; v.type_ = VType::Long; v.c_ = i; return v; }
    // Makes this an Integer, Long or Boolean in place (the operators' fast paths).
    void setInt(VType type, int32_t i) {
        if (heap_) heap_.reset();
        type_ = type;
        c_ = i;
    }
    static Value dbl(double d) { Value v; v.type_ = VType::Double; v.d_ = d; return v; }
    // Single precision: the value is kept as the float it rounds to.
    static Value sng(float f) { Value v; v.type_ = VType::Single; v.d_ = f; return v; }
    static Value date(double d) { Value v; v.type_ = VType::Date; v.d_ = d; return v; }
    // Currency as a count of ten-thousandths.
    static Value currency(int64_t units) { Value v; v.type_ = VType::Currency; v.c_ = units; return v; }
    static Value str(std::string s, std::shared_ptr<MemoryMeter> meter = nullptr);
    static Value object(std::shared_ptr<Object> o);  // null pointer: Nothing
    static Value nothing() { return object(nullptr); }
    static Value array(std::shared_ptr<Array> a);
    // Smallest of Integer/Long/Double that holds n.
    static Value number(int64_t n);

    VType type() const { return type_; }
    bool isEmpty() const { return type_ == VType::Empty; }
    bool isNull() const { return type_ == VType::Null; }
    bool isString() const { return type_ == VType::String; }
    // A non-empty string no other value shares: appendText may grow it where it is.
    bool ownsText() const { return type_ == VType::String && heap_ && heap_.use_count() == 1; }
    void appendText(std::string_view more);
    bool isObject() const { return type_ == VType::Object; }
    bool isNothing() const { return type_ == VType::Object && !heap_; }
    bool isArray() const { return type_ == VType::Array; }
    bool isNumeric() const;  // Boolean, Byte, Integer, Long, Double, Currency, Date or Empty

    bool boolValue() const { return i_ != 0; }
    int32_t intValue() const { return i_; }     // Boolean, Byte, Integer, Long
    double doubleValue() const { return d_; }   // Single, Double, Date
    int64_t currencyUnits() const { return c_; }
    const std::string& text() const;            // String only
    std::shared_ptr<Object> objectRef() const { return std::static_pointer_cast<Object>(heap_); }
    Object* object() const { return static_cast<Object*>(heap_.get()); }
    Array* array() const { return static_cast<Array*>(heap_.get()); }
    std::shared_ptr<Array> arrayRef() const { return std::static_pointer_cast<Array>(heap_); }

private:
    VType type_ = VType::Empty;
    union {
        int32_t i_;
        double d_;
        int64_t c_ = 0;
    };
    std::shared_ptr<void> heap_;
};

// An array of any rank; element order is first index fastest as scripts never see it.
class Array {
public:
    // bounds: upper bound of each dimension (lower bounds are 0); an empty list is the
    // unsized dynamic array "Dim a()".
    Array(std::vector<int32_t> upper, bool fixed, std::shared_ptr<MemoryMeter> meter);
    ~Array();
    Array(const Array&) = delete;
    Array& operator=(const Array&) = delete;

    int rank() const { return static_cast<int>(upper_.size()); }
    int32_t upper(int dim) const { return upper_[dim]; }
    bool fixed() const { return fixed_; }
    size_t size() const { return items_.size(); }
    std::vector<Value>& items() { return items_; }
    const std::vector<Value>& items() const { return items_; }
    // Element for the given indexes, or nullptr when out of range or of the wrong rank.
    Value* at(const int32_t* idx, size_t n);
    // New dimensions; preserve keeps the elements whose indexes still exist (only the last
    // dimension may change then, as scripts require; the caller checks).
    void resize(std::vector<int32_t> upper, bool preserve);
    std::shared_ptr<Array> clone() const;

private:
    std::vector<int32_t> upper_;
    bool fixed_;
    std::vector<Value> items_;
    std::shared_ptr<MemoryMeter> meter_;
    size_t charged_ = 0;
};

// Counts the bytes held by strings, arrays and containers of one engine; the engine checks it
// against its memory limit. Shared by the values it counted, so it outlives them.
class MemoryMeter {
public:
    void charge(size_t bytes) { used_ += bytes; }
    void release(size_t bytes) { used_ -= bytes < used_ ? bytes : used_; }
    size_t used() const { return used_; }
    size_t limit_bytes = 0;                  // 0: no limit
    size_t max_string_bytes = 16u << 20;     // longest single string (Out of string space)
    // Whether charging bytes more would pass the limit.
    bool wouldExceed(size_t bytes) const { return limit_bytes != 0 && used_ + bytes > limit_bytes; }
    bool over() const { return limit_bytes != 0 && used_ > limit_bytes; }
    // Takes the values of a container being destroyed. Objects and arrays among them are
    // destroyed one at a time by the outermost call, so a long chain of containers (a linked
    // list of a million nodes) is freed by a loop instead of a million nested destructors.
    void bury(std::vector<Value>& values);

private:
    size_t used_ = 0;
    std::vector<Value> graveyard_;
    bool draining_ = false;
};

// Name of a subtype as TypeName prints it.
std::string TypeNameOf(const Value& v);
// VarType number of a value.
int VarTypeOf(const Value& v);

}  // namespace zindo::vbscript
