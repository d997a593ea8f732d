#include "dialogs/form2.h"

#include <vector>

#include "dialogs/options.h"
#include "system/held.h"
#include "resources/resource_ids.h"

namespace {

const tk::Font kArialBlack{"Arial Black", 8.25f, 400, false, false, false, 0};

// Gives back the same label, so the caller can chain the caption onto the shared look.
tk::Label& Greeting(tk::Label& label, tk::Color fore, int tabIndex) {
    label.SetBackColor(tk::Color::System(tk::kColorActiveCaption));
    label.SetForeColor(fore);
    label.SetFont(kArialBlack);
    label.SetTabIndex(tabIndex);
    label.SetAutoSize(true);
    return label;
}

// Hands the buffer to a platform name call as 255 bytes and takes all 255
// back; a failed call leaves what the buffer held.
template <class Call>
void FillNameBuffer(std::string& nameBuffer, Call call) {
    // The call works on a copy padded with nulls to full length, and the size it reports is
    // ignored. Old bytes can therefore outlast a shorter name: if only "PC1" and its null are
    // written over "Marisol", the buffer holds "PC1", a null, then "sol".
    std::vector<char> bytes(nameBuffer.begin(), nameBuffer.end());
    bytes.resize(dialogs::kNameBufferLength, '\0');
    uint32_t size = dialogs::kNameBufferLength;
    call(bytes.data(), &size);
    nameBuffer.assign(bytes.data(), dialogs::kNameBufferLength);
}

}  // namespace

Form2::Form2(tk::Runtime& runtime, sys::Windows& windowCalls, settings::Platform settingsPlatform, tray::Icon& icon)
    : tk::Form(runtime, "Form2"),
      windows(windowCalls),
      platform(settingsPlatform),
      trayIcon(icon),
      Label3(AddLabel("Label3", {1680, 120, 510, 225})),
      Label2(AddLabel("Label2", {1680, 360, 1380, 225})),
      Label5(AddLabel("Label5", {1680, 600, 510, 225})),
      Label4{&AddLabel("Label4", {1680, 840, 1080, 225}, 0), &AddLabel("Label4", {1680, 1080, 1080, 225}, 1),
             &AddLabel("Label4", {1680, 1320, 1080, 225}, 2)},
      Check1{&AddCheckBox("Check1", {960, 1800, 255, 195}, 0), &AddCheckBox("Check1", {960, 2040, 255, 195}, 1)},
      Label1{&AddLabel("Label1", {1320, 1800, 1815, 255}, 0), &AddLabel("Label1", {1320, 2040, 2535, 255}, 1)},
      Command2(AddCommandButton("Command2", {1800, 2400, 975, 255})),
      Command5(AddCommandButton("Command5", {720, 2760, 1335, 375})),
      Command6(AddCommandButton("Command6", {2280, 2760, 1335, 375})),
      Command1(AddCommandButton("Command1", {3960, 2760, 375, 375})),
      NameBuffer(tk::UnassignedFixedString(dialogs::kNameBufferLength)) {
    for (const settings::Preference& p : settings::kPreferencesTable) lastRead[p.box] = static_cast<int16_t>(p.firstRun);
    caption = "OPCIONES";
    border = tk::BorderStyle::Sizable;
    startUpPosition = tk::StartUpPosition::CenterOwner;
    iconId = IDI_OPTIONS;
    backColor = tk::Color::System(tk::kColorActiveCaption);
    design = {0, 0, 4680, 3195};

    const tk::Color highlightText = tk::Color::System(tk::kColorHighlightText);
    const tk::Color white = tk::Color::Rgb(255, 255, 255);
    Greeting(Label3, highlightText, 5).SetCaption("Texto");
    Greeting(Label2, highlightText, 4).SetCaption("NombreUsuario");
    Greeting(Label5, highlightText, 7).SetCaption("Texto");
    Greeting(*Label4[0], highlightText, 6).SetCaption("NombreCPU");
    Greeting(*Label4[1], white, 12).SetCaption("NombreCPU");
    Greeting(*Label4[2], white, 13).SetCaption("NombreCPU");

    Check1[0]->SetCaption("Check1").SetTabIndex(0);
    Check1[1]->SetCaption("").SetTabIndex(1);
    for (tk::Label* label : Label1) {
        label->SetBackColor(tk::Color::System(tk::kColorActiveCaption));
        label->SetForeColor(highlightText);
    }
    Label1[0]->SetCaption("Mostar icono en barra").SetTabIndex(2);
    Label1[1]->SetCaption("Ejecutar al iniciar Windows").SetTabIndex(3);

    Command2.SetCaption("&Sobre mi").SetGraphical(true).SetBackColor(tk::Color::Rgb(255, 255, 192)).SetTabIndex(11);
    Command5.SetCaption("&Aceptar").SetGraphical(true).SetBackColor(tk::Color::Rgb(192, 192, 255)).SetTabIndex(8);
    Command6.SetCaption("&Cancelar").SetGraphical(true).SetBackColor(tk::Color::Rgb(128, 255, 255)).SetTabIndex(9);
    Command1.SetCaption("").SetVisible(false).SetTabIndex(10);

    Command2.onClick = [this] { onAbout(); };
    Command5.onClick = [this] { options::Accept(*this); };
    Command6.onClick = [this] { options::Cancel(*this); };
    Command1.onClick = [this] { trayIcon.Add(trayIconData, *this); };
    onQueryUnload = [this](int& cancel, tk::UnloadMode mode) { options::OnQueryUnload(*this, cancel, mode); };
    // Its state is kept without a window until it first shows; the shape
    // comes with the window.
    onWindowMade = [this] { dialogs::ShapeOptionsWindow(*this); };

    onLoad = [this] {
        FillNameBuffer(NameBuffer, [&](char* b, uint32_t* n) { platform.processes.UserName(b, n); });
        Label2.SetCaption(NameBuffer);
        Label3.SetCaption("Buenas");
        FillNameBuffer(NameBuffer, [&](char* b, uint32_t* n) { platform.processes.ComputerName(b, n); });
        Label4[0]->SetCaption(NameBuffer);
        Label4[1]->SetCaption("y a mi nos guste lo que");
        Label4[2]->SetCaption("estas haciendo ;)");
        Label5.SetCaption("espero ke a");
    };
}

namespace dialogs {

void ShapeOptionsWindow(Form2& form) {
    tk::Runtime& rt = form.GetRuntime();
    int32_t right = tk::ToInt32(static_cast<double>(form.Width()) / static_cast<double>(rt.TwipsPerPixelX()));
    int32_t bottom = tk::ToInt32(static_cast<double>(form.Height()) / static_cast<double>(rt.TwipsPerPixelY()));
    sys::HeldGdiObject region(form.windows, form.windows.CreateEllipticRgn(0, 0, right, bottom));
    // A window that takes the region owns it; redraw is true as -1.
    if (form.windows.SetWindowRgn(form.hWnd(), region.Get(), -1) != 0) region.Release();
}

}  // namespace dialogs
