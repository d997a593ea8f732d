// send_keys.exe: keys for the end-to-end tests, typed as the keyboard does
// (SendInput), so they reach whichever window of the prefix is active;
// keys from xdotool go to the X window that has the X focus instead.
//
//   send_keys.exe CHORD...   presses each chord in turn, e.g. alt+c tab
//                            shift+tab enter alt+space n alt+f4
//   send_keys.exe --together CHORD...
//                            the same in one SendInput call: all of them
//                            are queued before the target handles the first
//   send_keys.exe --activate TITLE
//                            makes the top-level window with this title
//                            the foreground window, shown or hidden, as
//                            Windows can leave a hidden window active
//   send_keys.exe --where [TITLE]
//                            prints the active window and its focus:
//                            foreground=TITLE iconic=0|1
//                            focus=CLASS|TEXT (first line, up to 40 chars)
//                            and, given a title, that window's state:
//                            window=found|none visible=0|1 iconic=0|1
//
// Exit code 0 on success, 2 for a chord it does not know, 1 when SendInput
// took fewer events than given.
#include <windows.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

namespace {

WORD KeyOf(const std::string& name) {
    if (name.size() == 1) {
        char c = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return static_cast<WORD>(c);
    }
    struct Named {
        const char* name;
        WORD key;
    };
    static const Named named[] = {
        {"alt", VK_MENU},     {"shift", VK_SHIFT}, {"ctrl", VK_CONTROL}, {"tab", VK_TAB},
        {"enter", VK_RETURN}, {"space", VK_SPACE}, {"escape", VK_ESCAPE}, {"f4", VK_F4},
    };
    for (const Named& n : named)
        if (name == n.name) return n.key;
    return 0;
}

INPUT Key(WORD key, bool up) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = key;
    in.ki.wScan = static_cast<WORD>(MapVirtualKeyA(key, 0));
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return in;
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string FirstLine(const char* text) {
    std::string s(text);
    size_t end = s.find_first_of("\r\n");
    if (end != std::string::npos) s.resize(end);
    if (s.size() > 40) s.resize(40);
    return s;
}

int Where(const char* wanted) {
    HWND fg = GetForegroundWindow();
    char title[256] = "";
    if (fg) GetWindowTextA(fg, title, sizeof title);
    std::printf("foreground=%s iconic=%d\n", title, fg && IsIconic(fg) ? 1 : 0);
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    char cls[64] = "";
    char text[512] = "";
    if (fg && GetGUIThreadInfo(GetWindowThreadProcessId(fg, nullptr), &info) && info.hwndFocus) {
        GetClassNameA(info.hwndFocus, cls, sizeof cls);
        // WM_GETTEXT reaches windows of other processes, GetWindowText may not.
        SendMessageTimeoutA(info.hwndFocus, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                            SMTO_ABORTIFHUNG, 2000, nullptr);
    }
    std::printf("focus=%s|%s\n", cls, FirstLine(text).c_str());
    if (wanted) {
        HWND w = FindWindowA(nullptr, wanted);
        std::printf("window=%s visible=%d iconic=%d\n", w ? "found" : "none", w && IsWindowVisible(w) ? 1 : 0,
                    w && IsIconic(w) ? 1 : 0);
    }
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if ((argc == 2 || argc == 3) && std::string(argv[1]) == "--where") return Where(argc == 3 ? argv[2] : nullptr);
    if (argc == 3 && std::string(argv[1]) == "--activate") {
        // Whether it took is for --where to tell.
        HWND w = FindWindowA(nullptr, argv[2]);
        if (w) SetForegroundWindow(w);
        return w ? 0 : 1;
    }
    bool together = argc > 1 && std::string(argv[1]) == "--together";
    std::vector<INPUT> all;
    for (int i = together ? 2 : 1; i < argc; ++i) {
        std::vector<WORD> keys;
        std::string chord = Lower(argv[i]);
        size_t start = 0;
        for (;;) {
            size_t plus = chord.find('+', start);
            std::string part = chord.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
            WORD key = KeyOf(part);
            if (key == 0) {
                std::fprintf(stderr, "send_keys: unknown key '%s' in '%s'\n", part.c_str(), argv[i]);
                return 2;
            }
            keys.push_back(key);
            if (plus == std::string::npos) break;
            start = plus + 1;
        }
        std::vector<INPUT> inputs;
        for (WORD k : keys) inputs.push_back(Key(k, false));
        for (auto it = keys.rbegin(); it != keys.rend(); ++it) inputs.push_back(Key(*it, true));
        if (together) {
            all.insert(all.end(), inputs.begin(), inputs.end());
            continue;
        }
        UINT sent = SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
        if (sent != inputs.size()) return 1;
        // One chord at a time: the target's queue sees them in order, with
        // the modifiers of one released before the next begins.
        Sleep(30);
    }
    if (together && SendInput(static_cast<UINT>(all.size()), all.data(), sizeof(INPUT)) != all.size()) return 1;
    return 0;
}
