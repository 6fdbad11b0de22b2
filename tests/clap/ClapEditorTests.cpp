// The editor through the CLAP GUI extension, embedded in an X11 window of the
// host's as a CLAP host on Linux does it: created, shown, resized, destroyed.

#include "clap/BuiltClap.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <set>

namespace
{
using nimb::test::ClapInstance;
using namespace std::chrono_literals;

// Hosts install an X error handler of their own, as Xlib's default one ends the
// process: JUCE's windows set properties whose atoms a bare X server without a
// window manager has never heard of, and it counts on the host to let that pass.
int xErrorsSeen = 0;
int noteXError (Display*, XErrorEvent*)
{
    ++xErrorsSeen;
    return 0;
}

struct ChildWindow
{
    Window window = 0;
    XWindowAttributes attributes {};
};

class ClapEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        XSetErrorHandler (noteXError);
        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            GTEST_SKIP() << "no X display (the test runs under xvfb-run in CTest)";

        parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1800, 1200, 0, 0, 0);
        XMapWindow (display, parent);
        XSync (display, False);

        auto& module = nimb::test::builtClap();
        ASSERT_TRUE (module.isLoaded()) << module.error();
        instance = std::make_unique<ClapInstance> (module, NIMB_CLAP_ID);
        ASSERT_TRUE (instance->isCreated());
        gui = instance->extension<clap_plugin_gui> (CLAP_EXT_GUI);
        ASSERT_NE (gui, nullptr);
    }

    void TearDown() override
    {
        instance.reset();
        if (display != nullptr)
        {
            XDestroyWindow (display, parent);
            XCloseDisplay (display);
        }
    }

    std::vector<ChildWindow> children()
    {
        XSync (display, False);
        Window root = 0, parentOfParent = 0, *list = nullptr;
        unsigned int count = 0;
        std::vector<ChildWindow> result;
        if (XQueryTree (display, parent, &root, &parentOfParent, &list, &count) != 0)
        {
            for (unsigned int i = 0; i < count; ++i)
            {
                ChildWindow child { list[i], {} };
                XGetWindowAttributes (display, child.window, &child.attributes);
                result.push_back (child);
            }
            XFree (list);
        }
        return result;
    }

    // How many different colours the window shows: a painted editor has many,
    // an empty or unpainted one a single colour.
    int coloursShown (Window window, int width, int height)
    {
        XImage* image = XGetImage (display, window, 0, 0, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap);
        if (image == nullptr)
            return 0;
        std::set<unsigned long> colours;
        for (int y = 0; y < height; y += 7)
            for (int x = 0; x < width; x += 7)
                colours.insert (XGetPixel (image, x, y));
        XDestroyImage (image);
        return (int) colours.size();
    }

    Display* display = nullptr;
    Window parent = 0;
    std::unique_ptr<ClapInstance> instance;
    const clap_plugin_gui* gui = nullptr;
};
} // namespace

TEST_F (ClapEditor, OpensInTheHostsX11WindowResizesWithinItsLimitsAndCloses)
{
    const auto* plugin = instance->plugin;
    ASSERT_TRUE (gui->is_api_supported (plugin, CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE (gui->is_api_supported (plugin, CLAP_WINDOW_API_X11, true)) << "floating windows are not offered";
    ASSERT_TRUE (gui->create (plugin, CLAP_WINDOW_API_X11, false));

    uint32_t width = 0, height = 0;
    ASSERT_TRUE (gui->get_size (plugin, &width, &height));
    EXPECT_EQ (width, 1100u);
    EXPECT_EQ (height, 740u);
    EXPECT_TRUE (gui->can_resize (plugin));

    // Hosts that size the window from their own frame (qtractor) ask how it may change first.
    clap_gui_resize_hints hints {};
    ASSERT_TRUE (gui->get_resize_hints (plugin, &hints)) << "the host is told nothing of how the window resizes";
    EXPECT_TRUE (hints.can_resize_horizontally);
    EXPECT_TRUE (hints.can_resize_vertically);
    EXPECT_TRUE (hints.preserve_aspect_ratio);
    EXPECT_EQ (hints.aspect_ratio_width * 740, hints.aspect_ratio_height * 1100);

    clap_window window {};
    window.api = CLAP_WINDOW_API_X11;
    window.x11 = parent;
    ASSERT_TRUE (gui->set_parent (plugin, &window));
    ASSERT_TRUE (gui->show (plugin));
    instance->pump (1500ms);

    auto shown = children();
    ASSERT_EQ (shown.size(), 1u) << "the editor's window is not inside the host's";
    EXPECT_EQ (shown[0].attributes.width, 1100);
    EXPECT_EQ (shown[0].attributes.height, 740);
    EXPECT_EQ (shown[0].attributes.map_state, IsViewable);
    EXPECT_GT (coloursShown (shown[0].window, 1100, 740), 20) << "the editor painted nothing";

    // A host's drag is fitted to the window's aspect ratio and limits before it is applied.
    uint32_t dragWidth = 1400, dragHeight = 800;
    ASSERT_TRUE (gui->adjust_size (plugin, &dragWidth, &dragHeight));
    EXPECT_NEAR ((double) dragWidth / dragHeight, 1100.0 / 740.0, 0.01);
    // A frame dragged sideways keeps the new width: the height follows it.
    uint32_t sidewaysWidth = 1400, sidewaysHeight = 740;
    ASSERT_TRUE (gui->adjust_size (plugin, &sidewaysWidth, &sidewaysHeight));
    EXPECT_NEAR (sidewaysWidth, 1400, 2) << "the width snapped back";
    EXPECT_NEAR ((double) sidewaysWidth / sidewaysHeight, 1100.0 / 740.0, 0.01);
    uint32_t hugeWidth = 5000, hugeHeight = 5000;
    ASSERT_TRUE (gui->adjust_size (plugin, &hugeWidth, &hugeHeight));
    EXPECT_LE (hugeWidth, 1650u);
    EXPECT_LE (hugeHeight, 1110u);

    ASSERT_TRUE (gui->set_size (plugin, dragWidth, dragHeight));
    instance->pump (700ms);
    shown = children();
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0].attributes.width, (int) dragWidth);
    EXPECT_EQ (shown[0].attributes.height, (int) dragHeight);
    ASSERT_TRUE (gui->get_size (plugin, &width, &height));
    EXPECT_EQ (width, dragWidth);
    EXPECT_EQ (height, dragHeight);

    gui->hide (plugin); // JUCE's editor has no hidden state of its own: the wrapper declines
    gui->destroy (plugin);
    instance->pump (500ms);
    EXPECT_TRUE (children().empty()) << "the editor's window outlived the editor";
    EXPECT_TRUE (instance->misbehaviourReports.empty());
}
