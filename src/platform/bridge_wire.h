// The wire format of the loopback bridge between the automation server and the COM server of
// Windows programs (a DLL built with MinGW, so this header uses the standard library only).
//
// A connection carries frames: a 32-bit little-endian payload length, then the payload. The
// client's first frame is the hello: kBridgeHello followed by the secret of the bridge file;
// the server answers it with one frame "OK" or closes the connection. Then each request frame
// holds one call and gets one answer:
//   request:  kind (u8: 1 method, 2 property get, 4 property put), dispatch id (i32),
//             argument count (u8), the arguments as values;
//   answer:   status (u8): kAnswerOk then one value (kNoValue for none), kAnswerError then
//             the error (i32, a BridgeError) and its text (a text value), or kAnswerWorking,
//             sent every kWorkingEvery_ms while a call waits for the driver (the final answer
//             follows).
// Values: a tag byte, then 'i' i32, 'd' IEEE double, 's' u32 byte count and UTF-8 bytes,
// 'a' u32 count and that many i32, 'u' u32 count and that many u32, 'e' nothing (no value).
// All integers little-endian. Pure functions, any thread.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zindo::platform::bridge {

inline constexpr std::string_view kBridgeHello = "ZNDB1 ";
inline constexpr const char* kBridgeFileName = "player-bridge";  // in the runtime folder
inline constexpr uint32_t kMaxRequestBytes = 1u << 20;           // a larger request ends the connection
inline constexpr uint32_t kMaxAnswerBytes = 64u << 20;
inline constexpr int kWorkingEvery_ms = 1000;
inline constexpr int kMaxArgs = 32;

enum class CallKind : uint8_t { Method = 1, Get = 2, Put = 4 };
enum class AnswerStatus : uint8_t { Ok = 0, Error = 1, Working = 2 };
enum class BridgeError : int32_t {
    UnknownMember = 1,   // no such dispatch id of that kind
    BadArgCount = 2,
    BadArgType = 3,      // also carries the argument's position in the text
    Failed = 4,          // the call itself failed; the text says why
    Malformed = 5,       // the request could not be read
};

struct NoValue {};
using Value = std::variant<NoValue, int32_t, double, std::string, std::vector<int32_t>, std::vector<uint32_t>>;

struct Request {
    CallKind kind = CallKind::Method;
    int32_t dispId = 0;
    std::vector<Value> args;
};

struct Answer {
    AnswerStatus status = AnswerStatus::Ok;
    Value value;              // Ok
    BridgeError error{};      // Error
    std::string errorText;    // Error
};

// ------------------------------------------------------------------------------------------
// Writing

inline void PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

inline void PutValue(std::string& out, const Value& v) {
    if (std::holds_alternative<int32_t>(v)) {
        out.push_back('i');
        PutU32(out, static_cast<uint32_t>(std::get<int32_t>(v)));
    } else if (std::holds_alternative<double>(v)) {
        out.push_back('d');
        uint64_t bits;
        const double d = std::get<double>(v);
        std::memcpy(&bits, &d, sizeof bits);
        PutU32(out, static_cast<uint32_t>(bits));
        PutU32(out, static_cast<uint32_t>(bits >> 32));
    } else if (std::holds_alternative<std::string>(v)) {
        const std::string& s = std::get<std::string>(v);
        out.push_back('s');
        PutU32(out, static_cast<uint32_t>(s.size()));
        out += s;
    } else if (std::holds_alternative<std::vector<int32_t>>(v)) {
        const auto& a = std::get<std::vector<int32_t>>(v);
        out.push_back('a');
        PutU32(out, static_cast<uint32_t>(a.size()));
        for (int32_t x : a) PutU32(out, static_cast<uint32_t>(x));
    } else if (std::holds_alternative<std::vector<uint32_t>>(v)) {
        const auto& a = std::get<std::vector<uint32_t>>(v);
        out.push_back('u');
        PutU32(out, static_cast<uint32_t>(a.size()));
        for (uint32_t x : a) PutU32(out, x);
    } else {
        out.push_back('e');
    }
}

// A whole frame: length prefix and payload.
inline std::string Frame(const std::string& payload) {
    std::string out;
    PutU32(out, static_cast<uint32_t>(payload.size()));
    return out + payload;
}

inline std::string WriteRequest(const Request& r) {
    std::string out;
    out.push_back(static_cast<char>(r.kind));
    PutU32(out, static_cast<uint32_t>(r.dispId));
    out.push_back(static_cast<char>(r.args.size()));
    for (const Value& v : r.args) PutValue(out, v);
    return out;
}

inline std::string WriteAnswer(const Answer& a) {
    std::string out;
    out.push_back(static_cast<char>(a.status));
    if (a.status == AnswerStatus::Ok) {
        PutValue(out, a.value);
    } else if (a.status == AnswerStatus::Error) {
        PutU32(out, static_cast<uint32_t>(a.error));
        PutValue(out, a.errorText);
    }
    return out;
}

// ------------------------------------------------------------------------------------------
// Reading: every reader refuses (nullopt) what is cut short, too long or left over.

class Reader {
public:
    explicit Reader(std::string_view bytes) : b_(bytes) {}
    bool atEnd() const { return pos_ == b_.size(); }
    std::optional<uint8_t> u8() {
        if (b_.size() - pos_ < 1) return std::nullopt;
        return static_cast<uint8_t>(b_[pos_++]);
    }
    std::optional<uint32_t> u32() {
        if (b_.size() - pos_ < 4) return std::nullopt;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(b_[pos_ + i])) << (8 * i);
        pos_ += 4;
        return v;
    }
    std::optional<Value> value() {
        const auto tag = u8();
        if (!tag) return std::nullopt;
        switch (*tag) {
        case 'e': return Value{NoValue{}};
        case 'i': {
            const auto v = u32();
            if (!v) return std::nullopt;
            return Value{static_cast<int32_t>(*v)};
        }
        case 'd': {
            const auto lo = u32(), hi = u32();
            if (!lo || !hi) return std::nullopt;
            const uint64_t bits = (static_cast<uint64_t>(*hi) << 32) | *lo;
            double d;
            std::memcpy(&d, &bits, sizeof d);
            return Value{d};
        }
        case 's': {
            const auto n = u32();
            if (!n || b_.size() - pos_ < *n) return std::nullopt;
            std::string s(b_.substr(pos_, *n));
            pos_ += *n;
            return Value{std::move(s)};
        }
        case 'a':
        case 'u': {
            const auto n = u32();
            if (!n || (b_.size() - pos_) / 4 < *n) return std::nullopt;
            if (*tag == 'a') {
                std::vector<int32_t> a(*n);
                for (auto& x : a) x = static_cast<int32_t>(*u32());
                return Value{std::move(a)};
            }
            std::vector<uint32_t> a(*n);
            for (auto& x : a) x = *u32();
            return Value{std::move(a)};
        }
        default: return std::nullopt;
        }
    }

private:
    std::string_view b_;
    size_t pos_ = 0;
};

inline std::optional<Request> ReadRequest(std::string_view bytes) {
    Reader r(bytes);
    const auto kind = r.u8();
    const auto id = r.u32();
    const auto argc = r.u8();
    if (!kind || !id || !argc || *argc > kMaxArgs) return std::nullopt;
    if (*kind != 1 && *kind != 2 && *kind != 4) return std::nullopt;
    Request req{static_cast<CallKind>(*kind), static_cast<int32_t>(*id), {}};
    for (int i = 0; i < *argc; ++i) {
        auto v = r.value();
        if (!v) return std::nullopt;
        req.args.push_back(std::move(*v));
    }
    if (!r.atEnd()) return std::nullopt;
    return req;
}

inline std::optional<Answer> ReadAnswer(std::string_view bytes) {
    Reader r(bytes);
    const auto status = r.u8();
    if (!status) return std::nullopt;
    Answer a;
    switch (*status) {
    case 0: {
        auto v = r.value();
        if (!v) return std::nullopt;
        a.value = std::move(*v);
        break;
    }
    case 1: {
        const auto code = r.u32();
        auto text = r.value();
        if (!code || !text || !std::holds_alternative<std::string>(*text)) return std::nullopt;
        a.status = AnswerStatus::Error;
        a.error = static_cast<BridgeError>(*code);
        a.errorText = std::get<std::string>(*text);
        break;
    }
    case 2: a.status = AnswerStatus::Working; break;
    default: return std::nullopt;
    }
    if (!r.atEnd()) return std::nullopt;
    return a;
}

// The bridge file: "ZNDB1 <port> <secret>\n"; the secret is 64 hexadecimal digits.
struct BridgeFile {
    uint16_t port = 0;
    std::string secret;
};

inline std::string WriteBridgeFile(const BridgeFile& f) {
    return std::string(kBridgeHello) + std::to_string(f.port) + " " + f.secret + "\n";
}

inline std::optional<BridgeFile> ReadBridgeFile(std::string_view text) {
    if (text.substr(0, kBridgeHello.size()) != kBridgeHello) return std::nullopt;
    text.remove_prefix(kBridgeHello.size());
    uint32_t port = 0;
    size_t i = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && i < 5; ++i) port = port * 10 + static_cast<uint32_t>(text[i] - '0');
    if (i == 0 || port == 0 || port > 65535 || i >= text.size() || text[i] != ' ') return std::nullopt;
    std::string secret(text.substr(i + 1));
    while (!secret.empty() && (secret.back() == '\n' || secret.back() == '\r')) secret.pop_back();
    if (secret.size() != 64) return std::nullopt;
    for (char c : secret)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
    return BridgeFile{static_cast<uint16_t>(port), secret};
}

}  // namespace zindo::platform::bridge
