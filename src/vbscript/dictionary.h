// "Scripting.Dictionary": keys to values in insertion order, binary or text key comparison.
// Engine thread only.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "vbscript/object.h"

namespace zindo::vbscript {

class Dictionary : public Object {
public:
    explicit Dictionary(std::shared_ptr<MemoryMeter> meter);
    ~Dictionary() override;
    std::string typeName() const override { return "Dictionary"; }
    Value invoke(std::string_view name, CallKind kind, std::vector<Value>& args) override;
    std::vector<Value> enumerate() override;  // the keys
    bool hasDefault() const override { return true; }
    std::vector<MemberDescription> members() const override;

private:
    std::string keyOf(const Value& key) const;
    Value* find(const Value& key);
    Value& item(const Value& key);  // adds the key when missing
    void add(const Value& key, Value v);
    void remove(const Value& key);
    Value list(bool keys) const;

    struct Entry {
        Value key;
        Value value;
        bool alive = true;
    };
    std::vector<Entry> entries_;
    std::unordered_map<std::string, size_t> index_;
    size_t count_ = 0;
    int compareMode_ = 0;
    std::shared_ptr<MemoryMeter> meter_;
};

}  // namespace zindo::vbscript
