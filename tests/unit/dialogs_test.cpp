// The options and about windows as designed, the greeting and the shape.
#include <gtest/gtest.h>

#include <map>

#include "program_values.h"

namespace {
struct Dialogs : ::testing::Test, ProgramFixture {};
}  // namespace

TEST_F(Dialogs, OptionsWindowIsDesigned) {
    Start();
    Form2& f = form2();
    EXPECT_EQ(f.Caption(), "OPCIONES");
    EXPECT_EQ(f.design.width, 4680);
    EXPECT_EQ(f.design.height, 3195);
    EXPECT_EQ(InDesignWords(f.backColor), "system colour 2");
    EXPECT_FALSE(f.Visible());
    // The design's table, top to bottom: place, background, text colour
    // and tab index.
    struct Row {
        tk::Control* control;
        float left, top;
        std::string background, text;
        int tab;
    } rows[] = {
        {&f.Label3, 1680, 120, "system colour 2", "system colour 14", 5},
        {&f.Label2, 1680, 360, "system colour 2", "system colour 14", 4},
        {&f.Label5, 1680, 600, "system colour 2", "system colour 14", 7},
        {f.Label4[0], 1680, 840, "system colour 2", "system colour 14", 6},
        {f.Label4[1], 1680, 1080, "system colour 2", "(255, 255, 255)", 12},
        {f.Label4[2], 1680, 1320, "system colour 2", "(255, 255, 255)", 13},
        {f.Check1[0], 960, 1800, "default", "default", 0},
        {f.Label1[0], 1320, 1800, "system colour 2", "system colour 14", 2},
        {f.Check1[1], 960, 2040, "default", "default", 1},
        {f.Label1[1], 1320, 2040, "system colour 2", "system colour 14", 3},
        {&f.Command2, 1800, 2400, "(255, 255, 192)", "default", 11},
        {&f.Command5, 720, 2760, "(192, 192, 255)", "default", 8},
        {&f.Command6, 2280, 2760, "(128, 255, 255)", "default", 9},
        {&f.Command1, 3960, 2760, "default", "default", 10},
    };
    for (const Row& e : rows) {
        EXPECT_EQ(e.control->Left(), e.left) << e.control->Name();
        EXPECT_EQ(e.control->Top(), e.top) << e.control->Name();
        EXPECT_EQ(InDesignWords(e.control->BackColor()), e.background) << e.control->Name();
        EXPECT_EQ(InDesignWords(e.control->ForeColor()), e.text) << e.control->Name();
        EXPECT_EQ(e.control->TabIndex(), e.tab) << e.control->Name();
    }
    // What Tab walks through: the boxes, then "&Aceptar", "&Cancelar" and
    // "&Sobre mi"; labels never take the focus, and Command1 is hidden.
    EXPECT_EQ(f.TabOrder(), (std::vector<tk::Control*>{f.Check1[0], f.Check1[1], &f.Command5, &f.Command6, &f.Command2}));
    for (tk::Label* l : {&f.Label3, &f.Label2, &f.Label5, f.Label4[0], f.Label4[1], f.Label4[2]}) {
        ASSERT_TRUE(l->GetFont().has_value());
        EXPECT_EQ(l->GetFont()->face, "Arial Black");
        EXPECT_EQ(l->GetFont()->size, 8.25f);
        EXPECT_EQ(l->GetFont()->weight, 400);
        EXPECT_TRUE(l->AutoSize());
    }
    EXPECT_EQ(f.Label1[0]->Caption(), "Mostar icono en barra");
    EXPECT_EQ(f.Label1[1]->Caption(), "Ejecutar al iniciar Windows");
    EXPECT_EQ(f.Command2.Caption(), "&Sobre mi");
    EXPECT_EQ(f.Command5.Caption(), "&Aceptar");
    EXPECT_EQ(f.Command6.Caption(), "&Cancelar");
    EXPECT_FALSE(f.Command1.Visible());
}

TEST_F(Dialogs, GreetingReadsTopToBottom) {
    system.userName = "ana";
    system.computerName = "PC";
    Start();
    Form2& f = form2();
    std::vector<std::string> lines;
    for (tk::Label* l : {&f.Label3, &f.Label2, &f.Label5, f.Label4[0], f.Label4[1], f.Label4[2]})
        lines.push_back(l->ShownCaption());
    EXPECT_EQ(lines, (std::vector<std::string>{"Buenas", "ana", "espero ke a", "PC", "y a mi nos guste lo que",
                                               "estas haciendo ;)"}));
}

TEST_F(Dialogs, GreetingNameBufferCases) {
    struct Case {
        std::string user, computer, shownUser, shownComputer;
    } cases[] = {
        // The computer name ends at its NUL even over a longer user name.
        {"administradora", "PC", "administradora", "PC"},
        {std::string(254, 'u'), "PC", std::string(254, 'u'), "PC"},
        // Too long for the buffer: the call fails and the label stays empty.
        {std::string(255, 'u'), "PC", "", "PC"},
        // A failed computer-name call leaves the user name in the buffer.
        {"ana", std::string(300, 'c'), "ana", "ana"},
    };
    for (const Case& c : cases) {
        ProgramFixture f;
        f.system.userName = c.user;
        f.system.computerName = c.computer;
        f.Start();
        EXPECT_EQ(f.form2().Label2.ShownCaption(), c.shownUser);
        EXPECT_EQ(f.form2().Label4[0]->ShownCaption(), c.shownComputer);
        EXPECT_EQ(f.form2().NameBuffer.size(), 255u);
    }
}

TEST_F(Dialogs, EllipseCoversTheOuterWindow) {
    // The window as the user sees it, in pixels: the designed client area
    // of 4680 x 3195 twips at 1440 / dpi twips per pixel (312 x 213 at 96,
    // 390 x 266 at 120, 468 x 320 at 144), with the frame that the headless
    // platform draws around it: 4 pixels on each side and a caption of 19.
    const std::map<int, std::pair<int32_t, int32_t>> outer = {
        {96, {320, 240}},
        {120, {398, 293}},
        {144, {476, 347}},
    };
    for (int dpi : {96, 120, 144}) {
        ProgramFixture f;
        f.backend.SetScreen(1024, 768, dpi);
        f.Start();
        Form2& form = f.form2();
        // The window, and its shape with it, are made when it first shows.
        EXPECT_EQ(form.Peer(), nullptr) << dpi;
        EXPECT_TRUE(f.system.Calls("CreateEllipticRgn").empty()) << dpi;
        f.backend.Run([&] { f.form1().onOptions(); });
        int32_t r = tk::ToInt32(form.Width() / f.runtime.TwipsPerPixelX());
        int32_t b = tk::ToInt32(form.Height() / f.runtime.TwipsPerPixelY());
        EXPECT_EQ(r, outer.at(dpi).first) << dpi;
        EXPECT_EQ(b, outer.at(dpi).second) << dpi;
        auto regions = f.system.Calls("CreateEllipticRgn(0, 0, " + std::to_string(r) + ", " + std::to_string(b) + ")");
        ASSERT_EQ(regions.size(), 1u) << dpi;
        std::string handle = regions[0].substr(regions[0].rfind(' ') + 1);
        char window[16];
        std::snprintf(window, sizeof window, "0x%x", form.hWnd());
        EXPECT_EQ(f.system.Calls("SetWindowRgn"),
                  (std::vector<std::string>{"SetWindowRgn(" + std::string(window) + ", " + handle + ", -1)"}));
    }
}

TEST_F(Dialogs, AboutWindowIsDesignedAndHidesInsteadOfUnloading) {
    PointerInCorner();
    Start();
    backend.Advance(100);
    Form3& f = form3();
    EXPECT_EQ(f.Caption(), "Sobre el autor...");
    EXPECT_EQ(f.design.width, 5895);
    EXPECT_EQ(f.design.height, 2100);
    EXPECT_EQ(f.Command1.Caption(), "&Aceptar");
    EXPECT_EQ(InDesignWords(f.Command1.BackColor()), "system colour 9");  // text of an active title bar
    EXPECT_TRUE(f.Text2.Locked());
    EXPECT_TRUE(f.Text2.MultiLine());
    const std::string& text = f.Text2.Text();
    std::vector<std::string> lines;
    for (size_t at = 0, crlf; (crlf = text.find("\r\n", at)) != std::string::npos; at = crlf + 2)
        lines.push_back(text.substr(at, crlf - at));
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    EXPECT_EQ(lines[2], "Si tienes alguna sugerencia o duda, enviame un mail!");
    EXPECT_NE(lines[3].find("@example."), std::string::npos);
    EXPECT_EQ(lines[4], "cualquier cosa mira el Ayuda.txt que viene junto con este archivo");
    EXPECT_EQ(lines[5], "bytes");
    EXPECT_FALSE(f.Text1.Visible());
    EXPECT_FALSE(f.lstApp4.Visible());
    EXPECT_EQ(f.lstApp4.Index(), 4);
    std::vector<tk::Control*> order = f.TabOrder();
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.front(), &f.Text2);

    size_t entries = f.lstApp4.ListCount();
    ASSERT_TRUE(backend.UserClick(form1().Command5));
    ASSERT_TRUE(backend.UserClick(form2().Command2));  // "&Sobre mi"
    EXPECT_TRUE(f.Visible());
    EXPECT_TRUE(form2().Visible());
    ASSERT_TRUE(backend.UserClick(f.Command1));
    EXPECT_FALSE(f.Visible());
    f.SetVisible(true);
    backend.UserClose(f);  // the close box hides; the list stays
    EXPECT_TRUE(program.form3.Loaded());
    EXPECT_FALSE(f.Visible());
    EXPECT_EQ(static_cast<size_t>(f.lstApp4.ListCount()), entries);
    f.Text2.UserEdited("nada");
    EXPECT_EQ(f.Text2.Text(), dialogs::kCreditText);  // locked
}
