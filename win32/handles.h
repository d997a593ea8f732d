// Owners of the Win32 handles that the backend and the system wrappers
// hold for a while: each gives its handle back when it goes out of scope,
// on every way out; and the one way between a platform handle and the
// 32 bits the program keeps it in (sys::Handle). Only the Win32 folders
// include it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <utility>

namespace win {

// A handle in the program's 32 bits as the platform's handle type, and back.
template <class T>
T As(uint32_t h) {
    return reinterpret_cast<T>(static_cast<uintptr_t>(h));
}

template <class T>
uint32_t Of(T h) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h));
}

// A handle is there unless it is null, or, for the kernel's file and find
// handles, INVALID_HANDLE_VALUE: the two ways a call says none was made.
template <class T>
bool IsHandle(T h) {
    return h != T{} && reinterpret_cast<HANDLE>(h) != INVALID_HANDLE_VALUE;
}

// Owns a handle of type T; Free gives it back to the platform.
template <class T, void (*Free)(T)>
class Owned {
public:
    Owned() = default;
    explicit Owned(T h) : h_(h) {}
    ~Owned() { Reset(); }
    Owned(Owned&& o) noexcept : h_(std::exchange(o.h_, T{})) {}
    Owned& operator=(Owned&& o) noexcept {
        if (this != &o) {
            Reset();
            h_ = std::exchange(o.h_, T{});
        }
        return *this;
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;

    T Get() const { return h_; }
    explicit operator bool() const { return IsHandle(h_); }
    void Reset(T h = T{}) {
        if (IsHandle(h_)) Free(h_);
        h_ = h;
    }

private:
    T h_{};
};

inline void FreeGdiObject(HGDIOBJ h) { ::DeleteObject(h); }
inline void FreeIcon(HICON h) { ::DestroyIcon(h); }
inline void FreeMenu(HMENU h) { ::DestroyMenu(h); }
inline void FreeKernelHandle(HANDLE h) { ::CloseHandle(h); }
inline void FreeFind(HANDLE h) { ::FindClose(h); }

// A font, brush or region the caller made.
template <class T>
class ScopedGdiObj : public Owned<HGDIOBJ, FreeGdiObject> {
public:
    ScopedGdiObj() = default;
    explicit ScopedGdiObj(T h) : Owned(h) {}
    T Get() const { return static_cast<T>(Owned::Get()); }
};

using ScopedIcon = Owned<HICON, FreeIcon>;
using ScopedMenu = Owned<HMENU, FreeMenu>;
// A kernel handle: a file, a mutex, a snapshot.
using ScopedHandle = Owned<HANDLE, FreeKernelHandle>;
// A search of FindFirstFileW, closed with FindClose.
using ScopedFind = Owned<HANDLE, FreeFind>;

// A window's device context (the screen's for null), released at the end.
class ScopedGetDC {
public:
    explicit ScopedGetDC(HWND hwnd) : hwnd_(hwnd), dc_(::GetDC(hwnd)) {}
    ~ScopedGetDC() {
        if (dc_) ::ReleaseDC(hwnd_, dc_);
    }
    ScopedGetDC(const ScopedGetDC&) = delete;
    ScopedGetDC& operator=(const ScopedGetDC&) = delete;
    operator HDC() const { return dc_; }

private:
    HWND hwnd_;
    HDC dc_;
};

// A paint session: BeginPaint now, EndPaint at the end.
class ScopedPaint {
public:
    explicit ScopedPaint(HWND hwnd) : hwnd_(hwnd), dc_(::BeginPaint(hwnd, &ps_)) {}
    ~ScopedPaint() { ::EndPaint(hwnd_, &ps_); }
    ScopedPaint(const ScopedPaint&) = delete;
    ScopedPaint& operator=(const ScopedPaint&) = delete;
    operator HDC() const { return dc_; }

private:
    HWND hwnd_;
    PAINTSTRUCT ps_{};
    HDC dc_;
};

// An object selected into a device context; the one it replaced goes
// back at the end.
class ScopedSelectObject {
public:
    ScopedSelectObject(HDC dc, HGDIOBJ object) : dc_(dc), old_(::SelectObject(dc, object)) {}
    ~ScopedSelectObject() {
        if (old_ && old_ != HGDI_ERROR) ::SelectObject(dc_, old_);
    }
    ScopedSelectObject(const ScopedSelectObject&) = delete;
    ScopedSelectObject& operator=(const ScopedSelectObject&) = delete;

private:
    HDC dc_;
    HGDIOBJ old_;
};

}  // namespace win
