// The in-process COM server of the Zindo player for Windows programs under Wine: coclass
// PinDisplay with the dual interface IPinDisplay, its class factory, registration and the DLL
// entry points. Each object owns one bridge connection to the native automation server; every
// call becomes one request on it and the server's answer becomes the call's result or error.
// IDispatch goes through the embedded type library (names matched ignoring case, arguments
// coerced as automation does, by value or by reference). Objects live on the thread of their
// apartment; the module's counts are the only state shared between them, as COM's DLL entry
// points leave no other place for them.
#include <winsock2.h>
#include <windows.h>
#include <ole2.h>
#include <olectl.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pin_display.h"
#include "wine/bridge_client.h"

namespace zindo::wine {

namespace bridge = platform::bridge;
using bridge::CallKind;
using bridge::Value;

namespace {

// The ProgID registered by DllRegisterServer. It is also the error source in SetError and in the
// EXCEPINFO built by Invoke.
constexpr const wchar_t* kDefaultProgId = L"ZindoPlayer.PinDisplay";
// Written as the default value of both the CLSID key and the ProgID key.
constexpr const wchar_t* kClassName = L"Zindo Player Com Object";
// Where the install tool records the native server's Unix path; ZINDO_PLAYER overrides it.
constexpr const wchar_t* kSettingsKey = L"Software\\Zindo";
// Read as REG_SZ under HKLM\kSettingsKey by PlayerPath.
constexpr const wchar_t* kPlayerPathValue = L"PlayerUnixPath";

// module is set in DllMain and is used by ModulePath. objects counts live PinDisplay objects and
// locks counts LockServer calls. DllCanUnloadNow needs both to be zero.
struct ModuleCounts {
    HMODULE module = nullptr;
    LONG objects = 0;
    LONG locks = 0;
};
// A function-local static, so it exists from its first use and is shared by every object in the
// process.
ModuleCounts& Module() {
    static ModuleCounts counts;
    return counts;
}

// The path of this DLL, which is also the file the type library is loaded from.
std::wstring ModulePath() {
    wchar_t path[MAX_PATH * 2];
    const DWORD n = GetModuleFileNameW(Module().module, path, static_cast<DWORD>(std::size(path)));
    return std::wstring(path, n);
}

// Gives the braced GUID text that the registry keys are named with.
std::wstring GuidText(REFGUID g) {
    wchar_t text[64];
    StringFromGUID2(g, text, static_cast<int>(std::size(text)));
    return text;
}

// A null BSTR and an empty one both give an empty string. SysStringLen keeps any embedded null
// characters.
std::string Utf8(BSTR b) {
    const int len = b ? static_cast<int>(SysStringLen(b)) : 0;
    if (len == 0) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, b, len, nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, b, len, s.data(), n, nullptr, nullptr);
    return s;
}

// An empty string still yields a zero-length BSTR, not null. A null result means the allocation
// failed, which Get turns into E_OUTOFMEMORY.
BSTR Bstr(const std::string& s) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    BSTR b = SysAllocStringLen(nullptr, static_cast<UINT>(n));
    if (b && n > 0) MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), b, n);
    return b;
}

// Helpers that wrap COM arguments as bridge Values, in the order each method lists them.
Value I(LONG v) { return Value{static_cast<int32_t>(v)}; }
Value S(BSTR b) { return Value{Utf8(b)}; }
Value D(double d) { return Value{d}; }

// ZINDO_PLAYER wins when it is set and fits in 1024 characters. Otherwise the registry value is
// used; RRF_RT_REG_SZ accepts only a string and returns it null-terminated. With neither, the
// result is empty and Open will not start a server.
std::wstring PlayerPath() {
    wchar_t env[1024];
    const DWORD n = GetEnvironmentVariableW(L"ZINDO_PLAYER", env, static_cast<DWORD>(std::size(env)));
    if (n > 0 && n < std::size(env)) return std::wstring(env, n);
    wchar_t value[1024];
    DWORD bytes = sizeof value;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, kSettingsKey, kPlayerPathValue, RRF_RT_REG_SZ, nullptr, value, &bytes) == ERROR_SUCCESS) return value;
    return {};
}

// Sets the thread's error object, so vtable callers that check ISupportErrorInfo can fetch the
// text with GetErrorInfo. If CreateErrorInfo fails, no error object is set and nothing is
// reported.
void SetError(const std::wstring& text) {
    ICreateErrorInfo* create = nullptr;
    if (FAILED(CreateErrorInfo(&create))) return;
    create->SetGUID(IID_IPinDisplay);
    create->SetSource(const_cast<LPOLESTR>(kDefaultProgId));
    create->SetDescription(const_cast<LPOLESTR>(text.c_str()));
    IErrorInfo* info = nullptr;
    if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
        SetErrorInfo(0, info);
        info->Release();
    }
    create->Release();
}

// The inverse of Utf8, used for error texts the server sends.
std::wstring Wide(const std::string& s) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

// Every IPinDisplay method becomes Run, Get, Put or Grab with its own dispId. Call turns the
// answer into an HRESULT and records failures for Invoke. refs_ starts at 1, and that reference
// belongs to the creator.
class PinDisplay final : public IPinDisplay, public ISupportErrorInfo {
public:
    // Counting each live object keeps DllCanUnloadNow from reporting S_OK while any object exists.
    PinDisplay() { InterlockedIncrement(&Module().objects); }
    ~PinDisplay() {
        if (typeInfo_) typeInfo_->Release();
        InterlockedDecrement(&Module().objects);
    }

    // Loads the type information and connects to the server (starting it when needed).
    HRESULT Open() {
        // REGKIND_NONE loads the library from the module without registering it. typeInfo_ must be
        // set before any IDispatch member runs, which CreateInstance ensures by calling Open
        // before handing the object out.
        ITypeLib* lib = nullptr;
        HRESULT hr = LoadTypeLibEx(ModulePath().c_str(), REGKIND_NONE, &lib);
        if (FAILED(hr)) return hr;
        hr = lib->GetTypeInfoOfGuid(IID_IPinDisplay, &typeInfo_);
        lib->Release();
        if (FAILED(hr)) return hr;
        // An empty PlayerPath means only an already running server can be reached.
        if (!link_.Open(PlayerPath())) {
            SetError(L"The Zindo player does not answer and could not be started");
            return CO_E_SERVER_EXEC_FAILURE;
        }
        return S_OK;
    }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        // The three IIDs share one pointer because IPinDisplay is the dual interface, deriving
        // from IDispatch. ISupportErrorInfo has its own vtable.
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IPinDisplay) {
            *out = static_cast<IPinDisplay*>(this);
        } else if (riid == IID_ISupportErrorInfo) {
            *out = static_cast<ISupportErrorInfo*>(this);
        } else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    // Interlocked updates keep the count right even if references are released on another thread.
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
    // The destructor releases typeInfo_, and link_'s destructor closes the socket.
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG n = InterlockedDecrement(&refs_);
        if (n == 0) delete this;  // closes the connection: the server releases its object
        return static_cast<ULONG>(n);
    }

    // ISupportErrorInfo
    HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID riid) override { return riid == IID_IPinDisplay ? S_OK : S_FALSE; }

    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        // There is exactly one type info, the one Open loaded.
        if (!count) return E_POINTER;
        *count = 1;
        return S_OK;
    }
    // The locale is ignored. Only index 0 exists, and the caller gets its own reference.
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
        if (!info) return E_POINTER;
        *info = nullptr;
        if (index != 0) return DISP_E_BADINDEX;
        typeInfo_->AddRef();
        *info = typeInfo_;
        return S_OK;
    }
    // IDispatch requires IID_NULL here. DispGetIDsOfNames resolves names through typeInfo_.
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
        return DispGetIDsOfNames(typeInfo_, names, count, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                                     UINT* argErr) override {
        // Cleared so that only failures recorded during this Invoke can change its result.
        if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
        lastError_.reset();
        // DispInvoke coerces the arguments from the type info and calls the matching vtable method
        // on this object, which ends in Run, Get, Put or Grab.
        HRESULT hr = DispInvoke(static_cast<IPinDisplay*>(this), typeInfo_, id, flags, params, result, excep, argErr);
        // A call that failed on the server or on the way tells the script why, for its On Error.
        if (lastError_ && FAILED(hr) && (hr == lastError_->code || hr == DISP_E_EXCEPTION)) {
            // Strings DispInvoke may already have put in EXCEPINFO are freed before it is rebuilt.
            // scode carries the code from Fail. Example: an UnknownMember answer makes the method
            // return DISP_E_MEMBERNOTFOUND, and the script gets DISP_E_EXCEPTION with that scode
            // and the server's text.
            if (excep) {
                SysFreeString(excep->bstrSource);
                SysFreeString(excep->bstrDescription);
                SysFreeString(excep->bstrHelpFile);
                *excep = EXCEPINFO{};
                excep->bstrSource = SysAllocString(kDefaultProgId);
                excep->bstrDescription = SysAllocString(lastError_->text.c_str());
                excep->scode = lastError_->code;
            }
            // This happens even without an EXCEPINFO. A failure that matches neither code, such as
            // one DispInvoke reports for bad arguments, passes through unchanged.
            hr = DISP_E_EXCEPTION;
        }
        return hr;
    }

    // IPinDisplay
    HRESULT STDMETHODCALLTYPE Init(LONG ScreenNum, BSTR RootDir) override { return Run(201, {I(ScreenNum), S(RootDir)}); }
    // Each method sends only its dispId and its arguments in declaration order. Whatever they mean
    // is decided by the server's answer.
    HRESULT STDMETHODCALLTYPE playlistadd(LONG ScreenNum, BSTR folder, LONG sort, LONG restSeconds) override {
        return Run(202, {I(ScreenNum), S(folder), I(sort), I(restSeconds)});
    }
    HRESULT STDMETHODCALLTYPE playlistplay(LONG ScreenNum, BSTR playlist) override { return Run(203, {I(ScreenNum), S(playlist)}); }
    HRESULT STDMETHODCALLTYPE playlistplayex(LONG ScreenNum, BSTR playlist, BSTR playfilename, LONG volume, LONG forceplay) override {
        return Run(204, {I(ScreenNum), S(playlist), S(playfilename), I(volume), I(forceplay)});
    }
    HRESULT STDMETHODCALLTYPE play(LONG ScreenNum, BSTR playlist, BSTR playfilename) override {
        return Run(205, {I(ScreenNum), S(playlist), S(playfilename)});
    }
    HRESULT STDMETHODCALLTYPE setWidth(LONG ScreenNum, LONG width) override { return Run(206, {I(ScreenNum), I(width)}); }
    HRESULT STDMETHODCALLTYPE setHeight(LONG ScreenNum, LONG Height) override { return Run(207, {I(ScreenNum), I(Height)}); }
    HRESULT STDMETHODCALLTYPE setPosX(LONG ScreenNum, LONG Posx) override { return Run(208, {I(ScreenNum), I(Posx)}); }
    HRESULT STDMETHODCALLTYPE setPosY(LONG ScreenNum, LONG PosY) override { return Run(209, {I(ScreenNum), I(PosY)}); }
    HRESULT STDMETHODCALLTYPE setAspect(LONG ScreenNum, LONG aspectWide, LONG aspectHigh) override {
        return Run(210, {I(ScreenNum), I(aspectWide), I(aspectHigh)});
    }
    HRESULT STDMETHODCALLTYPE setVolume(LONG ScreenNum, LONG vol) override { return Run(211, {I(ScreenNum), I(vol)}); }
    HRESULT STDMETHODCALLTYPE playpause(LONG ScreenNum) override { return Run(212, {I(ScreenNum)}); }
    HRESULT STDMETHODCALLTYPE playresume(LONG ScreenNum) override { return Run(213, {I(ScreenNum)}); }
    HRESULT STDMETHODCALLTYPE playstop(LONG ScreenNum) override { return Run(214, {I(ScreenNum)}); }
    HRESULT STDMETHODCALLTYPE CloseApp() override { return Run(216, {}); }
    // Get and put share dispId 215 and are told apart by CallKind. The put sends the new value
    // after ScreenNum.
    HRESULT STDMETHODCALLTYPE get_isPlaying(LONG ScreenNum, LONG* pVal) override { return Get(215, {I(ScreenNum)}, pVal); }
    HRESULT STDMETHODCALLTYPE put_isPlaying(LONG ScreenNum, LONG pVal) override { return Put(215, {I(ScreenNum), I(pVal)}); }
    HRESULT STDMETHODCALLTYPE SetLength(LONG ScreenNum, LONG StopSecs) override { return Run(217, {I(ScreenNum), I(StopSecs)}); }
    HRESULT STDMETHODCALLTYPE SetLoop(LONG ScreenNum, LONG LoopState) override { return Run(218, {I(ScreenNum), I(LoopState)}); }
    HRESULT STDMETHODCALLTYPE SetBackGround(LONG ScreenNum, LONG Mode) override { return Run(219, {I(ScreenNum), I(Mode)}); }
    HRESULT STDMETHODCALLTYPE BlockPlay(LONG ScreenNum, LONG Mode) override { return Run(220, {I(ScreenNum), I(Mode)}); }
    HRESULT STDMETHODCALLTYPE SetScreen(LONG ScreenNum) override { return Run(221, {I(ScreenNum)}); }
    HRESULT STDMETHODCALLTYPE SetScreenEx(LONG ScreenNum, LONG xpos, LONG ypos, LONG swidth, LONG sheight, LONG popup) override {
        return Run(222, {I(ScreenNum), I(xpos), I(ypos), I(swidth), I(sheight), I(popup)});
    }
    // The same pattern with no index argument: the get sends none, and the put sends just the
    // value.
    HRESULT STDMETHODCALLTYPE get_SN(LONG* pVal) override { return Get(223, {}, pVal); }
    HRESULT STDMETHODCALLTYPE put_SN(LONG pVal) override { return Put(223, {I(pVal)}); }
    HRESULT STDMETHODCALLTYPE B2SData(BSTR tIndex, LONG Value) override { return Run(224, {S(tIndex), I(Value)}); }
    HRESULT STDMETHODCALLTYPE get_B2SFilter(BSTR* pVal) override { return Get(225, {}, pVal); }
    HRESULT STDMETHODCALLTYPE put_B2SFilter(BSTR pVal) override { return Put(225, {S(pVal)}); }
    HRESULT STDMETHODCALLTYPE Show(LONG ScreenNum) override { return Run(226, {I(ScreenNum)}); }
    HRESULT STDMETHODCALLTYPE Hide(LONG ScreenNum) override { return Run(227, {I(ScreenNum)}); }
    HRESULT STDMETHODCALLTYPE B2SInit(BSTR TName, BSTR RomName) override { return Run(228, {S(TName), S(RomName)}); }
    HRESULT STDMETHODCALLTYPE SendMSG(BSTR cMSG) override { return Run(229, {S(cMSG)}); }
    HRESULT STDMETHODCALLTYPE LabelNew(LONG ScreenNum, BSTR LabelName, BSTR FontName, LONG Size, LONG Color, LONG Angle, LONG xAlign,
                                       LONG yAlign, LONG xMargin, LONG yMargin, LONG PageNum, LONG Visible) override {
        return Run(230, {I(ScreenNum), S(LabelName), S(FontName), I(Size), I(Color), I(Angle), I(xAlign), I(yAlign), I(xMargin),
                         I(yMargin), I(PageNum), I(Visible)});
    }
    HRESULT STDMETHODCALLTYPE LabelSet(LONG ScreenNum, BSTR LabelName, BSTR Caption, LONG Visible, BSTR Special) override {
        return Run(231, {I(ScreenNum), S(LabelName), S(Caption), I(Visible), S(Special)});
    }
    // Sends a request with an empty argument list.
    HRESULT STDMETHODCALLTYPE LabelSetEx() override { return Run(232, {}); }
    HRESULT STDMETHODCALLTYPE LabelShowPage(LONG ScreenNum, LONG PageNum, LONG Seconds, BSTR Special) override {
        return Run(233, {I(ScreenNum), I(PageNum), I(Seconds), S(Special)});
    }
    HRESULT STDMETHODCALLTYPE LabelInit(LONG ScreenNum) override { return Run(234, {I(ScreenNum)}); }
    HRESULT STDMETHODCALLTYPE get_GetGame(BSTR* pVal) override { return Get(235, {}, pVal); }
    HRESULT STDMETHODCALLTYPE put_GetGame(BSTR pVal) override { return Put(235, {S(pVal)}); }
    HRESULT STDMETHODCALLTYPE get_GetRoot(BSTR* pVal) override { return Get(236, {}, pVal); }
    HRESULT STDMETHODCALLTYPE put_GetRoot(BSTR pVal) override { return Put(236, {S(pVal)}); }
    // The two coordinates travel as doubles, while the other numbers stay 32-bit integers.
    HRESULT STDMETHODCALLTYPE SoundAdd(BSTR sname, BSTR fname, LONG svol, double sX, double sy, BSTR SP) override {
        return Run(237, {S(sname), S(fname), I(svol), D(sX), D(sy), S(SP)});
    }
    HRESULT STDMETHODCALLTYPE SoundPlay(BSTR sname) override { return Run(238, {S(sname)}); }
    HRESULT STDMETHODCALLTYPE ZnDSound(BSTR sname, LONG sX, LONG sy, LONG sz, LONG vol, BSTR SP) override {
        return Run(239, {S(sname), I(sX), I(sy), I(sz), I(vol), S(SP)});
    }
    HRESULT STDMETHODCALLTYPE InitZnDMenu(LONG Param1) override { return Run(240, {I(Param1)}); }
    HRESULT STDMETHODCALLTYPE get_B2SDisplays(BSTR* pVal) override { return Get(241, {}, pVal); }
    HRESULT STDMETHODCALLTYPE setVolumeCurrent(LONG ScreenNum, LONG vol) override { return Run(242, {I(ScreenNum), I(vol)}); }
    // A property get that takes four arguments, so its request carries them with CallKind Get.
    HRESULT STDMETHODCALLTYPE get_GameUpdate(BSTR GameTitle, LONG Func, LONG FuncData, BSTR Extra, LONG* pVal) override {
        return Get(243, {S(GameTitle), I(Func), I(FuncData), S(Extra)}, pVal);
    }
    // The result is a VARIANT holding a SAFEARRAY of VARIANTs, each set to VT_I4. VariantInit
    // leaves pixels VT_EMPTY if the grab fails.
    HRESULT STDMETHODCALLTYPE GrabDC(LONG pWidth, LONG pHeight, BSTR wintitle, VARIANT* pixels) override {
        if (!pixels) return E_POINTER;
        VariantInit(pixels);
        SAFEARRAY* array = nullptr;
        // The pixels are read only as int32_t. Any other value type gives an empty array.
        const HRESULT hr = Grab<int32_t, VARIANT>(244, pWidth, pHeight, wintitle, VT_VARIANT, &array, [](VARIANT& v, int32_t x) {
            V_VT(&v) = VT_I4;
            V_I4(&v) = x;
        });
        if (SUCCEEDED(hr)) {
            V_VT(pixels) = VT_ARRAY | VT_VARIANT;
            V_ARRAY(pixels) = array;
        }
        return hr;
    }
    // Goes through the BSTR Get overload, which sends dispId 245 as a method call and not as a
    // property get.
    HRESULT STDMETHODCALLTYPE GetVersion(BSTR* pver) override { return Get(245, {}, pver); }
    // A bare VT_UI4 array whose elements are the server's uint32_t values, copied as they are.
    HRESULT STDMETHODCALLTYPE GrabDC2(LONG pWidth, LONG pHeight, BSTR wintitle, SAFEARRAY** pixels) override {
        if (!pixels) return E_POINTER;
        *pixels = nullptr;
        return Grab<uint32_t, uint32_t>(246, pWidth, pHeight, wintitle, VT_UI4, pixels, [](uint32_t& e, uint32_t x) { e = x; });
    }
    // Sends eight arguments: integers and strings in declaration order.
    HRESULT STDMETHODCALLTYPE playevent(LONG ScreenNum, BSTR playlist, BSTR playfilename, LONG volume, LONG priority, LONG playtype,
                                        LONG Seconds, BSTR Special) override {
        return Run(247, {I(ScreenNum), S(playlist), S(playfilename), I(volume), I(priority), I(playtype), I(Seconds), S(Special)});
    }
    HRESULT STDMETHODCALLTYPE SetPosVideo(LONG ScreenNum, LONG StartPos, LONG EndPos, LONG Mode, BSTR Special) override {
        return Run(248, {I(ScreenNum), I(StartPos), I(EndPos), I(Mode), S(Special)});
    }
    // Takes no arguments and returns only success or failure.
    HRESULT STDMETHODCALLTYPE ZnDClose() override { return Run(249, {}); }

private:
    // The HRESULT and description of the last failing call within the current Invoke.
    struct Failure {
        HRESULT code;
        std::wstring text;
    };

    // Records the failure for Invoke, sets the thread's error info for vtable callers, and returns
    // code so callers can write "return Fail(...)".
    HRESULT Fail(HRESULT code, const std::wstring& text) {
        lastError_ = Failure{code, text};
        SetError(text);
        return code;
    }

    // One request; the answer's value in *answer. Failures of the link and of the server
    // become the call's HRESULT with a description.
    HRESULT Call(CallKind kind, int32_t dispId, std::vector<Value> args, bridge::Answer* answer) {
        // Only TimedOut maps to RPC_E_TIMEOUT. Because a failed link stays failed, every later
        // call sees Broken and returns RPC_E_DISCONNECTED.
        if (!link_.Call(bridge::Request{kind, dispId, std::move(args)}, answer)) {
            if (link_.failure() == LinkFailure::TimedOut)
                return Fail(RPC_E_TIMEOUT, L"The Zindo player did not answer in time; this object no longer works");
            return Fail(RPC_E_DISCONNECTED, L"The connection to the Zindo player is broken");
        }
        // Working never reaches this point because link_.Call keeps reading past it.
        if (answer->status == bridge::AnswerStatus::Ok) return S_OK;
        const std::wstring text = Wide(answer->errorText);
        // Error kinds other than these three become E_FAIL, still carrying the server's text.
        switch (answer->error) {
        case bridge::BridgeError::UnknownMember: return Fail(DISP_E_MEMBERNOTFOUND, text);
        case bridge::BridgeError::BadArgCount: return Fail(DISP_E_BADPARAMCOUNT, text);
        case bridge::BridgeError::BadArgType: return Fail(DISP_E_TYPEMISMATCH, text);
        default: return Fail(E_FAIL, text);
        }
    }
    // A pixel grab: the server's values as a zero-based vector of elements of type vt.
    template <typename T, typename Element, typename Store>
    HRESULT Grab(int32_t dispId, LONG width, LONG height, BSTR title, VARTYPE vt, SAFEARRAY** out, Store store) {
        // A missing value or one of a different type gives count 0 and an empty array, which still
        // returns S_OK.
        bridge::Answer a;
        if (HRESULT hr = Call(CallKind::Method, dispId, {I(width), I(height), S(title)}, &a); FAILED(hr)) return hr;
        const auto* values = std::get_if<std::vector<T>>(&a.value);
        const size_t count = values ? values->size() : 0;
        // Zero-based, with exactly count elements.
        SAFEARRAY* array = SafeArrayCreateVector(vt, 0, static_cast<ULONG>(count));
        if (!array) return E_OUTOFMEMORY;
        Element* data = nullptr;
        SafeArrayAccessData(array, reinterpret_cast<void**>(&data));
        for (size_t i = 0; i < count; ++i) store(data[i], (*values)[i]);
        SafeArrayUnaccessData(array);
        *out = array;
        return S_OK;
    }
    // The answer's value is discarded; only the status matters.
    HRESULT Run(int32_t dispId, std::vector<Value> args) {
        bridge::Answer a;
        return Call(CallKind::Method, dispId, std::move(args), &a);
    }
    // The same as Run, but sent as a property put.
    HRESULT Put(int32_t dispId, std::vector<Value> args) {
        bridge::Answer a;
        return Call(CallKind::Put, dispId, std::move(args), &a);
    }
    // *out is zeroed first, so a failure leaves 0. A non-int32_t answer also leaves 0 but still
    // returns S_OK.
    HRESULT Get(int32_t dispId, std::vector<Value> args, LONG* out) {
        if (!out) return E_POINTER;
        *out = 0;
        bridge::Answer a;
        const CallKind kind = dispId == 245 ? CallKind::Method : CallKind::Get;
        if (HRESULT hr = Call(kind, dispId, std::move(args), &a); FAILED(hr)) return hr;
        if (const auto* v = std::get_if<int32_t>(&a.value)) *out = *v;
        return S_OK;
    }
    HRESULT Get(int32_t dispId, std::vector<Value> args, BSTR* out) {
        if (!out) return E_POINTER;
        *out = nullptr;
        bridge::Answer a;
        const CallKind kind = dispId == 245 ? CallKind::Method : CallKind::Get;  // GetVersion is a method
        if (HRESULT hr = Call(kind, dispId, std::move(args), &a); FAILED(hr)) return hr;
        // A non-string or missing value gives an empty BSTR, not null.
        const auto* v = std::get_if<std::string>(&a.value);
        *out = Bstr(v ? *v : std::string());
        return *out ? S_OK : E_OUTOFMEMORY;
    }

    // CreateInstance releases this initial reference after QueryInterface. So a failed Open or
    // QueryInterface deletes the object, and on success the caller holds the only reference.
    LONG refs_ = 1;
    ITypeInfo* typeInfo_ = nullptr;
    // Destroyed with the object, which closes its socket.
    BridgeConnection link_;
    // Set only by Fail, and cleared at the start of each Invoke.
    std::optional<Failure> lastError_;
};

// A single static instance that is not counted in objects. LockServer is what keeps the module
// loaded on its behalf.
class ClassFactory final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *out = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The factory is part of the module and lives as long as it.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    // Fixed reference counts: the factory is never deleted.
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    // Open runs before QueryInterface, so a server that cannot be reached fails creation with
    // Open's HRESULT. Example: refs 1, QueryInterface makes 2, Release leaves the caller's 1.
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        PinDisplay* object = new (std::nothrow) PinDisplay();
        if (!object) return E_OUTOFMEMORY;
        HRESULT hr = object->Open();
        if (SUCCEEDED(hr)) hr = object->QueryInterface(riid, out);
        object->Release();
        return hr;
    }
    // Only adjusts the module count that DllCanUnloadNow checks.
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
        if (lock) InterlockedIncrement(&Module().locks);
        else InterlockedDecrement(&Module().locks);
        return S_OK;
    }
};

// Function-local static, created on first request.
ClassFactory& Factory() {
    static ClassFactory factory;
    return factory;
}

// Creates or opens the key under HKCR and writes a REG_SZ whose size includes the terminating
// null. A null name writes the key's default value.
LONG SetKey(const std::wstring& key, const wchar_t* name, const std::wstring& value) {
    HKEY k = nullptr;
    LONG r = RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr);
    if (r != ERROR_SUCCESS) return r;
    r = RegSetValueExW(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(k);
    return r;
}

}  // namespace
}  // namespace zindo::wine

using namespace zindo::wine;

// The handle is kept for ModulePath. Thread attach and detach calls are turned off since nothing
// here uses them.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        Module().module = instance;
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

// Only CLSID_PinDisplay is served, and it goes through the one static factory.
extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (clsid != CLSID_PinDisplay) return CLASS_E_CLASSNOTAVAILABLE;
    return Factory().QueryInterface(riid, out);
}

// Both counts must be zero, so live objects and server locks each keep the DLL loaded.
extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() { return Module().objects == 0 && Module().locks == 0 ? S_OK : S_FALSE; }

// Registers the class, its default ProgID and the type library; further ProgIDs are added by
// the install tool under HKCR\<ProgID>\CLSID.
extern "C" HRESULT STDAPICALLTYPE DllRegisterServer() {
    // Keys are written in order, and the first failure skips the rest and gives SELFREG_E_CLASS.
    // The class is registered for the Apartment model.
    const std::wstring path = ModulePath();
    const std::wstring clsid = L"CLSID\\" + GuidText(CLSID_PinDisplay);
    LONG r = SetKey(clsid, nullptr, kClassName);
    if (r == ERROR_SUCCESS) r = SetKey(clsid + L"\\InprocServer32", nullptr, path);
    if (r == ERROR_SUCCESS) r = SetKey(clsid + L"\\InprocServer32", L"ThreadingModel", L"Apartment");
    if (r == ERROR_SUCCESS) r = SetKey(clsid + L"\\ProgID", nullptr, kDefaultProgId);
    if (r == ERROR_SUCCESS) r = SetKey(clsid + L"\\TypeLib", nullptr, GuidText(LIBID_ZindoPlayer));
    if (r == ERROR_SUCCESS) r = SetKey(clsid + L"\\Version", nullptr, L"1.0");
    if (r == ERROR_SUCCESS) r = SetKey(kDefaultProgId, nullptr, kClassName);
    if (r == ERROR_SUCCESS) r = SetKey(std::wstring(kDefaultProgId) + L"\\CLSID", nullptr, GuidText(CLSID_PinDisplay));
    if (r != ERROR_SUCCESS) return SELFREG_E_CLASS;
    // The type library is loaded from this module's own file and registered with that path.
    ITypeLib* lib = nullptr;
    HRESULT hr = LoadTypeLibEx(path.c_str(), REGKIND_NONE, &lib);
    if (SUCCEEDED(hr)) {
        hr = RegisterTypeLib(lib, const_cast<LPOLESTR>(path.c_str()), nullptr);
        lib->Release();
    }
    return SUCCEEDED(hr) ? S_OK : SELFREG_E_TYPELIB;
}

// Results are ignored and S_OK is always returned, so unregistering twice does not fail. The type
// library is removed as version 1.0 for the platform this DLL was built for.
extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() {
    RegDeleteTreeW(HKEY_CLASSES_ROOT, (L"CLSID\\" + GuidText(CLSID_PinDisplay)).c_str());
    RegDeleteTreeW(HKEY_CLASSES_ROOT, kDefaultProgId);
#ifdef _WIN64
    UnRegisterTypeLib(LIBID_ZindoPlayer, 1, 0, 0x409, SYS_WIN64);
#else
    UnRegisterTypeLib(LIBID_ZindoPlayer, 1, 0, 0x409, SYS_WIN32);
#endif
    return S_OK;
}
