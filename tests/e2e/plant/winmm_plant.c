/* A stand-in winmm.dll for the tests that plant one beside talvo.exe or in
 * its current folder. Loading it leaves a marker file beside it, naming the
 * program that loaded it; its media commands all fail. */
/* without mmsystem.h: these are our own definitions of its functions */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

static void LeaveMarker(HINSTANCE self) {
    wchar_t path[MAX_PATH + 32];
    DWORD n = GetModuleFileNameW(self, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return;
    while (n > 0 && path[n - 1] != L'\\') --n;
    lstrcpyW(path + n, L"winmm-plant-loaded.txt");
    HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) return;
    char program[MAX_PATH];
    DWORD length = GetModuleFileNameA(NULL, program, MAX_PATH - 2);
    program[length++] = '\r';
    program[length++] = '\n';
    DWORD written = 0;
    WriteFile(file, program, length, &written, NULL);
    CloseHandle(file);
}

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID reserved) {
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) LeaveMarker(self);
    return TRUE;
}

/* MCIERR_DEVICE_NOT_INSTALLED */
__declspec(dllexport) DWORD WINAPI mciSendStringA(LPCSTR command, LPSTR answer, UINT length, HWND callback) {
    (void)command, (void)answer, (void)length, (void)callback;
    return 306;
}

__declspec(dllexport) DWORD WINAPI mciSendStringW(LPCWSTR command, LPWSTR answer, UINT length, HWND callback) {
    (void)command, (void)answer, (void)length, (void)callback;
    return 306;
}
