#include "tray/tray.h"

#include <cstring>
#include <iterator>
#include <string>
#include <utility>

#include "toolkit/toolkit.h"

namespace tray {

const char* const kTip = "Thanks Moxi!";
const char16_t* const kWelcomeTitle = u"Talvora";
// In UTF-16 through the wide call, so its accents show on any code page.
// Said as the program's other texts say things: in its own voice, to "t\u00fa".
const char16_t* const kWelcomeText =
    u"Estoy en la esquina inferior derecha de la pantalla: lleva el puntero all\u00ed y aparezco para abrir o "
    u"cerrar la bandeja del CD. Haz doble clic en este icono para ver las opciones.";

sys::NotifyIconDataA TrayIconData::ToRecord() const {
    sys::NotifyIconDataA record{};
    record.cbSize = cbSize;
    record.hWnd = hWnd;
    record.uID = uID;
    record.uFlags = uFlags;
    record.uCallbackMessage = uCallbackMessage;
    record.hIcon = hIcon;
    // The smaller size bounds the copy, and the zeroed record leaves NULs after a shorter tip.
    std::memcpy(record.szTip, szTip.data(), std::min(szTip.size(), sizeof(record.szTip)));
    return record;
}

void DesignMenu(tk::Menu& menu, MenuActions actions) {
    menu.items = {
        {"mnuOptions", "&Opciones", std::move(actions.options)},
        {"mnuClose", "&Cerrar", std::move(actions.close)},
        {"Sep1", "-", nullptr},
        {"mnuAboutme", "Sobre el autor", std::move(actions.about)},
    };
}

int32_t MouseMessage(float x, float twipsPerPixelX) {
    // With 15 twips per pixel, an x of 7725 gives 515, which is kDoubleClick.
    return tk::ToInt32(static_cast<double>(x) / static_cast<double>(twipsPerPixelX));
}

Icon::Icon(sys::Windows& windows, HandleGetter window, HandleGetter picture)
    : windows_(windows), window_(std::move(window)), picture_(std::move(picture)) {}

void Icon::UseRetryTimer(tk::Timer& timer) {
    retryTimer_ = &timer;
    timer.onTimer = [this] { Retry(); };
}

void Icon::Put(TrayIconData& record) {
    record.cbSize = sizeof(sys::NotifyIconDataA);
    record.hWnd = window_();
    record.uID = kIconId;
    record.uFlags = kFlags;
    record.uCallbackMessage = kCallbackMessage;
    record.hIcon = picture_();
    record.szTip = tk::FixedString(std::string(kTip) + '\0', TrayIconData::kTipLength);
    sys::NotifyIconDataA data = record.ToRecord();
    if (windows_.ShellNotifyIcon(sys::kNimAdd, &data)) {
        present_ = true;
        StopRetrying();
        if (welcomePending_) Welcome();
        return;
    }
    // Refused while the shell has it (an accept adds it again): nothing to
    // mend. Otherwise the notification area may not be ready (at logon),
    // or was too slow to answer: tried again, without a word to the user.
    if (present_ || !retryTimer_) return;
    pending_ = data;
    retriesLeft_ = kRetries;
    retryTimer_->SetInterval(kRetryMs);
    retryTimer_->SetEnabled(true);
}

void Icon::Retry() {
    if (!shown || retriesLeft_ <= 0) return StopRetrying();
    --retriesLeft_;
    // An add that timed out may have landed: a modify finds it, and only
    // otherwise is it added, so that there is never a second icon.
    sys::NotifyIconDataA data = pending_;
    if (windows_.ShellNotifyIcon(sys::kNimModify, &data) || windows_.ShellNotifyIcon(sys::kNimAdd, &data)) {
        present_ = true;
        StopRetrying();
        if (welcomePending_) Welcome();
        return;
    }
    if (retriesLeft_ <= 0) StopRetrying();
}

void Icon::StopRetrying() {
    retriesLeft_ = 0;
    if (retryTimer_) retryTimer_->SetEnabled(false);
}

void Icon::Add(TrayIconData& record, tk::Form& adder) {
    // Run as administrator, the program would never hear that the taskbar
    // came back: the shell runs at a lower integrity level, and its
    // message is let in only once asked for, so before the first add.
    if (!hearsTaskbar_) {
        tk::Broadcast created = adder.GetRuntime().TaskbarCreatedBroadcast();
        hearsTaskbar_ = windows_.AllowMessageThroughFilter(created.window, created.message);
    }
    Put(record);
    shown = true;
    adder.Hide();
    adder.GetRuntime().SetTaskVisible(false);
}

void Icon::Remove(TrayIconData& record) {
    StopRetrying();
    welcomePending_ = false;
    present_ = false;
    record.cbSize = sizeof(sys::NotifyIconDataA);
    record.hWnd = window_();
    record.uID = kIconId;
    sys::NotifyIconDataA data = record.ToRecord();
    windows_.ShellNotifyIcon(sys::kNimDelete, &data);
    shown = false;
}

void Icon::ShowWelcome() {
    // Over an icon still to come, the balloon would be lost.
    if (!present_ && retriesLeft_ > 0) {
        welcomePending_ = true;
        return;
    }
    Welcome();
}

void Icon::Welcome() {
    welcomePending_ = false;
    sys::NotifyIconDataV2W data{};
    data.cbSize = sizeof data;
    data.hWnd = window_();
    data.uID = kIconId;
    data.uFlags = sys::kNifInfo;
    std::u16string text(kWelcomeText), title(kWelcomeTitle);
    text.copy(data.szInfo, std::size(data.szInfo) - 1);
    title.copy(data.szInfoTitle, std::size(data.szInfoTitle) - 1);
    data.uTimeout = kWelcomeTimeoutMs;
    data.dwInfoFlags = sys::kNiifInfo | sys::kNiifRespectQuietTime;
    windows_.ShellNotifyIconV2(sys::kNimModify, &data);
}

void Icon::OnTaskbarCreated(TrayIconData& record) {
    // A new shell has none of the old one's icons.
    present_ = false;
    StopRetrying();
    if (shown) Put(record);
}

}  // namespace tray
