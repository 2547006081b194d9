/*
 * Keeps script key/value pairs in insertion order: entries_ holds the pairs and index_ maps each
 * key's normalized text to its slot in entries_. Removing a key leaves a dead slot, so the other
 * slots keep their positions; a later compaction rebuilds both containers. Each entry is charged a
 * fixed size to the optional memory meter when added, and released on compaction, RemoveAll and
 * destruction. invoke maps script member names, compared in lower case, onto these operations.
 */
#include "vbscript/dictionary.h"

#include "vbscript/coerce.h"
#include "vbscript/error.h"
#include "vbscript/text_case.h"

namespace zindo::vbscript {

namespace {
// A fixed estimate per slot, charged and released in the same amount everywhere.
constexpr size_t kEntryBytes = 2 * sizeof(Value) + 48;
}

Dictionary::Dictionary(std::shared_ptr<MemoryMeter> meter) : meter_(std::move(meter)) {}

Dictionary::~Dictionary() {
    if (!meter_) return;
    // Dead slots stay charged until compaction, so every slot is released here.
    meter_->release(entries_.size() * kEntryBytes);
    std::vector<Value> held;
    held.reserve(entries_.size() * 2);
    for (Entry& e : entries_) {
        held.push_back(std::move(e.key));
        held.push_back(std::move(e.value));
    }
    meter_->bury(held);
}

// Keys of different subtypes stay apart ("1" and 1 are two keys); numbers compare by value.
std::string Dictionary::keyOf(const Value& key) const {
    // Compare mode 1 lowercases string keys, so "A" and "a" are one key. Numbers share one form
    // whatever their subtype: Integer 1 and Double 1.0 both give n1. Every other non-array value
    // of one subtype, such as Empty, is a single key.
    if (key.isString()) return "s" + (compareMode_ == 1 ? LowerText(key.text()) : key.text());
    if (key.isObject()) return "o" + std::to_string(reinterpret_cast<uintptr_t>(key.object()));
    if (key.isArray()) throw ScriptError(kErrTypeMismatch);
    if (key.isNumeric()) return "n" + FormatDouble(ToDouble(key));
    return "x" + std::to_string(static_cast<int>(key.type()));
}

Value* Dictionary::find(const Value& key) {
    const auto it = index_.find(keyOf(key));
    return it == index_.end() ? nullptr : &entries_[it->second].value;
}

void Dictionary::add(const Value& key, Value v) {
    const std::string k = keyOf(key);
    // Both checks come before any change, so a failing Add leaves the dictionary as it was.
    if (index_.count(k)) throw ScriptError(kErrKeyExists);
    if (meter_ && meter_->wouldExceed(kEntryBytes)) throw ScriptError(kErrOutOfMemory);
    index_.emplace(k, entries_.size());
    entries_.push_back({key, std::move(v), true});
    ++count_;
    if (meter_) meter_->charge(kEntryBytes);
}

Value& Dictionary::item(const Value& key) {
    // Reading an absent key adds it with Empty. The returned reference lives only until entries_
    // next grows or is compacted.
    if (Value* v = find(key)) return *v;
    add(key, Value());
    return entries_.back().value;
}

void Dictionary::remove(const Value& key) {
    const auto it = index_.find(keyOf(key));
    if (it == index_.end()) throw ScriptError(32811, "Element not found");
    // The slot stays, so the positions index_ holds for the others remain right; clearing key and
    // value drops what they reference now.
    entries_[it->second].alive = false;
    entries_[it->second].key = Value();
    entries_[it->second].value = Value();
    index_.erase(it);
    --count_;
    // Compact once most entries are dead so removal stays cheap and memory bounded.
    if (count_ * 2 < entries_.size() && entries_.size() > 16) {
        std::vector<Entry> live;
        for (Entry& e : entries_) if (e.alive) live.push_back(std::move(e));
        if (meter_) meter_->release((entries_.size() - live.size()) * kEntryBytes);
        entries_ = std::move(live);
        index_.clear();
        for (size_t i = 0; i < entries_.size(); ++i) index_.emplace(keyOf(entries_[i].key), i);
    }
}

Value Dictionary::list(bool keys) const {
    // An upper bound of count_-1 gives one element per live entry, and -1 for an empty dictionary.
    auto arr = std::make_shared<Array>(std::vector<int32_t>{static_cast<int32_t>(count_) - 1}, false, meter_);
    size_t i = 0;
    for (const Entry& e : entries_) {
        if (e.alive) arr->items()[i++] = keys ? e.key : e.value;
    }
    return Value::array(arr);
}

std::vector<MemberDescription> Dictionary::members() const {
    return {
        {"Add", true}, {"Exists", true}, {"Items", true}, {"Keys", true}, {"Remove", true}, {"RemoveAll", true},
        {"Count", false}, {"Item", false, true, true, true}, {"Key", false, true, true}, {"CompareMode", false, true},
    };
}

std::vector<Value> Dictionary::enumerate() {
    std::vector<Value> out;
    for (const Entry& e : entries_) if (e.alive) out.push_back(e.key);
    return out;
}

Value Dictionary::invoke(std::string_view name, CallKind kind, std::vector<Value>& args) {
    auto need = [&](size_t n) { if (args.size() != n) throw ScriptError(kErrWrongArgs); };
    if (name.empty() || name == "item") {
        if (kind == CallKind::Get) {
            need(1);
            return item(args[0]);
        }
        need(2);
        item(args[0]) = args[1];
        return Value();
    }
    if (kind != CallKind::Get && name != "comparemode" && name != "key") throw ScriptError(kErrNoProperty);
    if (name == "add") { need(2); add(args[0], args[1]); return Value(); }
    if (name == "exists") { need(1); return Value::boolean(find(args[0]) != nullptr); }
    if (name == "count") { need(0); return Value::lng(static_cast<int32_t>(count_)); }
    if (name == "keys") { need(0); return list(true); }
    if (name == "items") { need(0); return list(false); }
    if (name == "remove") { need(1); remove(args[0]); return Value(); }
    if (name == "removeall") {
        need(0);
        if (meter_) meter_->release(entries_.size() * kEntryBytes);
        entries_.clear();
        index_.clear();
        count_ = 0;
        return Value();
    }
    if (name == "comparemode") {
        if (kind == CallKind::Get) return Value::lng(compareMode_);
        need(1);
        // Changing the mode would change how existing keys normalize, so it is refused once any
        // key is present.
        if (count_ > 0) throw ScriptError(kErrInvalidCall);
        compareMode_ = ToLong(args[0]);
        return Value();
    }
    if (name == "key" && kind != CallKind::Get) {
        need(2);
        const auto it = index_.find(keyOf(args[0]));
        if (it == index_.end()) throw ScriptError(32811, "Element not found");
        // The value is copied first because remove clears the slot and may compact entries_.
        Value v = entries_[it->second].value;
        remove(args[0]);
        add(args[1], std::move(v));
        return Value();
    }
    throw ScriptError(kErrNoProperty);
}

}  // namespace zindo::vbscript
