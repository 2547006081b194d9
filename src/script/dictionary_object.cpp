/*
 * Keeps the entries in a vector, which holds insertion order, beside a hash from a tagged lookup
 * text to each entry's position. Every lookup goes through lookupKey and find; Add appends one
 * entry and indexes it, while SetKey and Remove rebuild the whole index.
 */
#include "script/dictionary_object.h"

namespace zindo::script {

namespace {

HostError KeyExists() { return {457, QStringLiteral("This key is already associated with an element of this collection")}; }
HostError ElementNotFound() { return {32811, QStringLiteral("Element not found")}; }

}  // namespace

const MemberTable<DictionaryObject>& DictionaryObject::Table() {
    using D = DictionaryObject;
    using L = const QVariantList&;
    // Key can only be assigned, and its getter always throws InvalidCall; CompareMode's setter
    // reads its value through IntArg.
    static const MemberTable<D> table{
        {QStringLiteral("Add"), MemberKind::Method, [](D& d, L a) { d.Add(Arg(a, 0), Arg(a, 1)); return QVariant(); }, {}},
        {QStringLiteral("Item"), MemberKind::Property, [](D& d, L a) { return d.Item(Arg(a, 0)); },
         [](D& d, L a, const QVariant& v) { d.SetItem(Arg(a, 0), v); }, true},
        {QStringLiteral("Key"), MemberKind::Property, [](D&, L) -> QVariant { throw InvalidCall(); },
         [](D& d, L a, const QVariant& v) { d.SetKey(Arg(a, 0), v); }, true},
        {QStringLiteral("Exists"), MemberKind::Method, [](D& d, L a) { return QVariant(d.Exists(Arg(a, 0))); }, {}},
        {QStringLiteral("Remove"), MemberKind::Method, [](D& d, L a) { d.Remove(Arg(a, 0)); return QVariant(); }, {}},
        {QStringLiteral("RemoveAll"), MemberKind::Method, [](D& d, L) { d.RemoveAll(); return QVariant(); }, {}},
        {QStringLiteral("Keys"), MemberKind::Method, [](D& d, L) { return QVariant(d.Keys()); }, {}},
        {QStringLiteral("Items"), MemberKind::Method, [](D& d, L) { return QVariant(d.Items()); }, {}},
        {QStringLiteral("Count"), MemberKind::Property, [](D& d, L) { return QVariant(d.Count()); }, {}},
        {QStringLiteral("CompareMode"), MemberKind::Property, [](D& d, L) { return QVariant(d.CompareMode()); },
         [](D& d, L, const QVariant& v) { d.SetCompareMode(IntArg({v}, 0)); }},
    };
    return table;
}

// Numbers are one key whatever their type (1 and 1.0), texts another kind of key; objects
// are keys by identity.
QString DictionaryObject::lookupKey(const QVariant& key) const {
    // Empty (an invalid QVariant) and Null each get a fixed key that no text, number or object key
    // can equal.
    if (!key.isValid()) return QStringLiteral("e");
    if (IsNull(key)) return QStringLiteral("z");
    // An object is keyed by its address, so two references to one object match, and two distinct
    // objects never do.
    if (const HostObjectPtr o = ObjectOf(key)) return QStringLiteral("o:%1").arg(reinterpret_cast<quintptr>(o.get()));
    switch (key.typeId()) {
    case QMetaType::Bool:
        return key.toBool() ? QStringLiteral("b:1") : QStringLiteral("b:0");
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        // With 17 significant digits, any two different doubles stay apart, and 1, 1LL and 1.0 all
        // become "n:1".
        return QStringLiteral("n:") + QString::number(key.toDouble(), 'g', 17);
    default:
        break;
    }
    // Texts and all other types are keyed by their text, lowered when compareMode_ is nonzero, so
    // "Abc" and "ABC" both become "s:abc"; the text "1" never matches the number 1.
    const QString text = key.toString();
    return QStringLiteral("s:") + (compareMode_ == 0 ? text : text.toLower());
}

std::optional<size_t> DictionaryObject::find(const QVariant& key) const {
    const auto it = index_.constFind(lookupKey(key));
    if (it == index_.constEnd()) return std::nullopt;
    return *it;
}

void DictionaryObject::reindex() {
    index_.clear();
    for (size_t i = 0; i < entries_.size(); ++i) index_.insert(lookupKey(entries_[i].key), i);
}

void DictionaryObject::Add(const QVariant& key, const QVariant& value) {
    if (find(key)) throw KeyExists();
    index_.insert(lookupKey(key), entries_.size());
    entries_.push_back({key, value});
}

QVariant DictionaryObject::Item(const QVariant& key) {
    if (const auto i = find(key)) return entries_[*i].value;
    Add(key, QVariant());
    return {};
}

void DictionaryObject::SetItem(const QVariant& key, const QVariant& value) {
    if (const auto i = find(key)) entries_[*i].value = value;
    else Add(key, value);
}

// Both checks come before any change, so a failing call leaves the dictionary as it was; renaming
// a key to itself throws KeyExists.
void DictionaryObject::SetKey(const QVariant& key, const QVariant& newKey) {
    const auto i = find(key);
    if (!i) throw ElementNotFound();
    if (find(newKey)) throw KeyExists();
    entries_[*i].key = newKey;
    reindex();
}

bool DictionaryObject::Exists(const QVariant& key) const { return find(key).has_value(); }

void DictionaryObject::Remove(const QVariant& key) {
    const auto i = find(key);
    if (!i) throw ElementNotFound();
    // Erasing shifts each later entry down by one position, so the index is rebuilt, at one
    // lookupKey per entry.
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(*i));
    reindex();
}

void DictionaryObject::RemoveAll() {
    entries_.clear();
    index_.clear();
}

QVariantList DictionaryObject::Keys() const {
    QVariantList out;
    out.reserve(static_cast<qsizetype>(entries_.size()));
    for (const Entry& e : entries_) out.push_back(e.key);
    return out;
}

QVariantList DictionaryObject::Items() const {
    QVariantList out;
    out.reserve(static_cast<qsizetype>(entries_.size()));
    for (const Entry& e : entries_) out.push_back(e.value);
    return out;
}

// The comparison can only change while the dictionary is empty.
void DictionaryObject::SetCompareMode(int mode) {
    // Negative modes are refused; any other value is stored, and lookupKey treats every nonzero
    // mode as ignoring case.
    if (!entries_.empty() || mode < 0) throw InvalidCall();
    compareMode_ = mode;
}

}  // namespace zindo::script
