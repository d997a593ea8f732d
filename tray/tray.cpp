#include "tray/tray.h"

#include <cstring>

#include "dialogs/form2.h"
#include "dialogs/form3.h"
#include "panel/form1.h"

sys::NotifyIconDataA TrayIconData::ToRecord() const {
    sys::NotifyIconDataA record{};
    record.cbSize = cbSize;
    record.hWnd = hWnd;
    record.uID = uID;
    record.uFlags = uFlags;
    record.uCallbackMessage = uCallbackMessage;
    record.hIcon = hIcon;
    std::memcpy(record.szTip, szTip.data(), std::min(szTip.size(), sizeof(record.szTip)));
    return record;
}

namespace tray {

const char* const kTip = "Thanks Moxi!";

void DesignMenu(Form1& form) {
    Program& program = form.program;
    form.mnuFile.items = {
        {"mnuOptions", "&Opciones", [&program] { program.form2->SetVisible(true); }},
        {"mnuClose", "&Cerrar",
         [&program] {
             RemoveIcon(program, program.form1->trayIconData);
             program.runtime.End();
         }},
        {"Sep1", "-", nullptr},
        {"mnuAboutme", "Sobre el autor", [&program] { program.form3->SetVisible(true); }},
    };
}

void Fill(Program& program, TrayIconData& record) {
    record.cbSize = sizeof(sys::NotifyIconDataA);
    record.hWnd = program.form1->Pichook.hWnd();
    record.uID = kIconId;
    record.uFlags = kFlags;
    record.uCallbackMessage = kCallbackMessage;
    record.hIcon = program.form2->IconHandle();
    record.szTip = tk::FixedString(std::string(kTip) + '\0', TrayIconData::kTipLength);
}

void AddIcon(Program& program, TrayIconData& record, tk::Form& adder) {
    Fill(program, record);
    sys::NotifyIconDataA data = record.ToRecord();
    program.system.ShellNotifyIcon(sys::kNimAdd, &data);
    program.form1->trayIconWanted = true;
    adder.Hide();
    program.runtime.SetTaskVisible(false);
}

void RemoveIcon(Program& program, TrayIconData& record) {
    record.cbSize = sizeof(sys::NotifyIconDataA);
    record.hWnd = program.form1->Pichook.hWnd();
    record.uID = kIconId;
    sys::NotifyIconDataA data = record.ToRecord();
    program.system.ShellNotifyIcon(sys::kNimDelete, &data);
    program.form1->trayIconWanted = false;
}

void OnCallback(Form1& form, float x) {
    Program& program = form.program;
    form.TrayMessage = tk::ToInt32(static_cast<double>(x) / static_cast<double>(program.runtime.TwipsPerPixelX()));
    // While the popup menu is open, callbacks only leave their message.
    if (form.TrayBusy != 0) return;
    form.TrayBusy = -1;
    if (form.TrayMessage == kDoubleClick) {
        program.form2->SetVisible(true);
    } else if (form.TrayMessage == kRightButtonUp) {
        form.PopupMenu(form.mnuFile);
    }
    form.TrayBusy = 0;
}

void OnTaskbarCreated(Program& program) {
    Form1* form1 = program.form1.IfLoaded();
    if (!form1 || !form1->trayIconWanted) return;
    Fill(program, form1->trayIconData);
    sys::NotifyIconDataA data = form1->trayIconData.ToRecord();
    program.system.ShellNotifyIcon(sys::kNimAdd, &data);
}

}  // namespace tray
