/*
 * Open runs TryConnect and, when that fails, starts the server once and retries it about every 50
 * ms until kStartWait_ms has passed. Each TryConnect finds the bridge file from the environment,
 * converts its path for Windows, reads the port and secret from it, connects over loopback with
 * send and receive time-outs, and exchanges the hello for "OK". Call sends one framed request and
 * reads frames until an answer other than Working arrives. All I/O goes through socket_. Fail
 * closes it and records the reason, and from then on an INVALID_SOCKET socket_ makes every later
 * Call fail at once.
 */
#include "wine/bridge_client.h"

#include <windows.h>
#include <ws2tcpip.h>

#include <vector>

namespace zindo::wine {

namespace bridge = platform::bridge;

namespace {

// GetEnvironmentVariableW returns the needed size, which is at least the buffer size, when the
// value does not fit. So an unset, empty or over-long variable all give an empty string.
std::wstring Env(const wchar_t* name) {
    wchar_t buffer[2048];
    const DWORD n = GetEnvironmentVariableW(name, buffer, static_cast<DWORD>(std::size(buffer)));
    return n > 0 && n < std::size(buffer) ? std::wstring(buffer, n) : std::wstring();
}

// Two passes. The first call only measures the UTF-8 length, and the second fills a string of
// exactly that size.
std::string Utf8(const std::wstring& w) {
    if (w.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

// A Unix path as Wine shows it to Windows programs: through Wine's own conversion where there
// is one, else on the Z: drive, which maps the Unix root.
std::wstring DosPath(const std::wstring& unixPath) {
    using ToDos = WCHAR*(CDECL*)(LPCSTR);
    // wine_get_dos_file_name is looked up at run time, so the same binary also loads where
    // kernel32 lacks it. Its result is allocated on the process heap and is freed here after
    // copying. A null result falls through to the Z: form.
    if (auto toDos = reinterpret_cast<ToDos>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")))) {
        if (WCHAR* dos = toDos(Utf8(unixPath).c_str())) {
            std::wstring out(dos);
            HeapFree(GetProcessHeap(), 0, dos);
            return out;
        }
    }
    // Example: "/tmp/a/b" becomes "Z:\tmp\a\b".
    std::wstring out = L"Z:" + unixPath;
    for (wchar_t& c : out)
        if (c == L'/') c = L'\\';
    return out;
}

// Reads at most 512 bytes in a single ReadFile, and gives an empty string on any failure. The
// share flags let the writer replace or delete the file while it is open here.
std::string ReadSmallFile(const std::wstring& path) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return {};
    char buffer[512];
    DWORD got = 0;
    const BOOL ok = ReadFile(f, buffer, sizeof buffer, &got, nullptr);
    CloseHandle(f);
    return ok ? std::string(buffer, got) : std::string();
}

// Starts the native server the way Wine starts Unix programs; does not wait for it.
void StartServer(const std::wstring& serverPath) {
    // The handles are closed right away because the process is never waited on. A failed
    // CreateProcessW is ignored, and Open's polling then ends in NoServer.
    std::wstring cmd = L"start.exe /unix \"" + serverPath + L"\" -Embedding";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi)) {
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
}

}  // namespace

// ZINDO_RUNTIME_DIR is used as it stands. Only the XDG_RUNTIME_DIR fallback gets "/zindo"
// appended, and with neither variable the result is empty.
std::wstring BridgeFilePath() {
    std::wstring dir = Env(L"ZINDO_RUNTIME_DIR");
    if (dir.empty()) {
        const std::wstring xdg = Env(L"XDG_RUNTIME_DIR");
        if (xdg.empty()) return {};
        dir = xdg + L"/zindo";
    }
    while (dir.size() > 1 && dir.back() == L'/') dir.pop_back();
    const std::string name = bridge::kBridgeFileName;
    return DosPath(dir + L"/" + std::wstring(name.begin(), name.end()));
}

// The destructor calls WSACleanup only when this succeeded, and TryConnect refuses to run without
// it.
BridgeConnection::BridgeConnection() {
    WSADATA data;
    wsa_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

BridgeConnection::~BridgeConnection() {
    if (socket_ != INVALID_SOCKET) closesocket(socket_);
    if (wsa_) WSACleanup();
}

// Closing the socket and setting it to INVALID_SOCKET is what makes the failure permanent: Call
// checks socket_ before anything else.
void BridgeConnection::Fail(LinkFailure why) {
    failure_ = why;
    if (socket_ != INVALID_SOCKET) closesocket(socket_);
    socket_ = INVALID_SOCKET;
}

// Its own early returns leave failure_ unchanged. Only a handshake that fails inside SendFrame or
// ReadFrame records a reason, through Fail.
bool BridgeConnection::TryConnect() {
    if (!wsa_) return false;
    const std::wstring path = BridgeFilePath();
    if (path.empty()) return false;
    const auto file = bridge::ReadBridgeFile(ReadSmallFile(path));
    if (!file) return false;
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return false;
    // With both time-outs set, a blocked send or recv returns after kCallTimeout_ms with
    // WSAETIMEDOUT, which SendFrame and ReadFrame map to TimedOut.
    const DWORD timeout_ms = kCallTimeout_ms;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout_ms), sizeof timeout_ms);
    setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&timeout_ms), sizeof timeout_ms);
    const BOOL noDelay = TRUE;
    // Frames are small and each one is awaited, so Nagle's delay is turned off.
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof noDelay);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(file->port);
    // Only the local machine is dialled; the bridge file supplies just the port.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        closesocket(s);
        return false;
    }
    // socket_ must be set before the handshake because SendFrame and ReadFrame use it. On failure
    // the socket may already have been closed by Fail, hence the check below.
    socket_ = s;
    std::string ok;
    if (!SendFrame(std::string(bridge::kBridgeHello) + file->secret) || !ReadFrame(&ok) || ok != "OK") {
        if (socket_ != INVALID_SOCKET) closesocket(socket_);
        socket_ = INVALID_SOCKET;
        return false;
    }
    return true;
}

// failure_ is reset before each attempt, so a handshake failure from an earlier attempt does not
// leak into the result. With an empty serverPath, a failed first try returns false with failure()
// possibly still None.
bool BridgeConnection::Open(const std::wstring& serverPath) {
    failure_ = LinkFailure::None;
    if (TryConnect()) return true;
    if (serverPath.empty()) return false;
    StartServer(serverPath);
    // Each attempt waits 50 ms and then pays its own connect time, so kStartWait_ms of 20000
    // allows at most about 400 attempts.
    const ULONGLONG deadline = GetTickCount64() + kStartWait_ms;
    while (GetTickCount64() < deadline) {
        Sleep(50);
        failure_ = LinkFailure::None;
        if (TryConnect()) return true;
    }
    // NoServer replaces whatever reason the last attempt left behind.
    failure_ = LinkFailure::NoServer;
    return false;
}

// send may take only part of the frame, so the loop keeps sending until the whole frame has gone.
// A zero or negative return ends the link.
bool BridgeConnection::SendFrame(const std::string& payload) {
    const std::string frame = bridge::Frame(payload);
    size_t sent = 0;
    while (sent < frame.size()) {
        const int n = send(socket_, frame.data() + sent, static_cast<int>(frame.size() - sent), 0);
        if (n <= 0) {
            Fail(WSAGetLastError() == WSAETIMEDOUT ? LinkFailure::TimedOut : LinkFailure::Broken);
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

// A frame is a 4-byte length head decoded by bridge::Reader, followed by that many payload bytes.
// A zero length is a valid empty payload.
bool BridgeConnection::ReadFrame(std::string* payload) {
    const auto readExactly = [this](char* into, size_t count) {
        size_t got = 0;
        while (got < count) {
            const int n = recv(socket_, into + got, static_cast<int>(count - got), 0);
            if (n <= 0) {
                // recv returning 0 means the peer closed the connection, which is Broken. Only an
                // error with WSAETIMEDOUT counts as TimedOut.
                Fail(n < 0 && WSAGetLastError() == WSAETIMEDOUT ? LinkFailure::TimedOut : LinkFailure::Broken);
                return false;
            }
            got += static_cast<size_t>(n);
        }
        return true;
    };
    char head[4];
    if (!readExactly(head, 4)) return false;
    // The optional is dereferenced without a check because the reader always gets exactly the four
    // bytes read above.
    const uint32_t length = *bridge::Reader(std::string_view(head, 4)).u32();
    // The length is checked before any allocation, so an oversized head breaks the link instead of
    // reserving memory.
    if (length > bridge::kMaxAnswerBytes) {
        Fail(LinkFailure::Broken);
        return false;
    }
    payload->assign(length, '\0');
    return length == 0 || readExactly(payload->data(), length);
}

// Each frame read is limited by kCallTimeout_ms. The kLongestCall_ms deadline is checked only
// after a Working answer, so a call can outlast it by up to one read time-out. Example: Working
// every second ends the call with TimedOut after the first such answer past 30000 ms.
bool BridgeConnection::Call(const bridge::Request& request, bridge::Answer* answer) {
    if (socket_ == INVALID_SOCKET) {  // failed before: the object stays cut off
        failure_ = LinkFailure::Broken;
        return false;
    }
    // A failed send has already been recorded by Fail.
    if (!SendFrame(bridge::WriteRequest(request))) return false;
    const ULONGLONG deadline = GetTickCount64() + kLongestCall_ms;
    for (;;) {
        std::string payload;
        if (!ReadFrame(&payload)) return false;
        auto a = bridge::ReadAnswer(payload);
        // An undecodable payload ends the link as Broken.
        if (!a) {
            Fail(LinkFailure::Broken);
            return false;
        }
        if (a->status != bridge::AnswerStatus::Working) {
            *answer = std::move(*a);
            return true;
        }
        if (GetTickCount64() > deadline) {
            Fail(LinkFailure::TimedOut);
            return false;
        }
    }
}

}  // namespace zindo::wine
