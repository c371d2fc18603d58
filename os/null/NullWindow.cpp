/*
 * Keeps a window's state in plain fields with no window system behind it; setters write them and
 * getters read them back. Create copies the description, and later changes of size, caption,
 * visibility and fullscreen go into that copy. Focus depends on the order of calls, as it takes
 * hold only after Create and while the window is not hidden.
 */
#include "os/null/NullWindow.h"

namespace {

class NullWindow : public IWindow
{
public:
    bool Create(const TWindowDesc& desc, std::string&) override
    {
        m_desc = desc;
        // Each side falls back on its own: 800 x 0 becomes 800 x 480.
        if (m_desc.width <= 0) m_desc.width = 640;
        if (m_desc.height <= 0) m_desc.height = 480;
        m_created = true;
        return true;
    }
    void Destroy() override
    {
        // The description and position stay, so GetSize still answers after this.
        m_created = false;
        m_focused = false;
    }
    void Show() override { m_desc.hidden = false; }
    void SetCaption(const std::string& caption) override { m_desc.caption = caption; }
    void SetSize(int width, int height) override
    {
        // One bad side rejects the call, and both old values stay.
        if (width <= 0 || height <= 0) return;
        m_desc.width = width;
        m_desc.height = height;
    }
    void GetSize(int& width, int& height) const override
    {
        width = m_desc.width;
        height = m_desc.height;
    }
    bool SetFullscreen(bool on) override
    {
        m_desc.fullscreen = on;
        return true;
    }
    bool IsFullscreen() const override { return m_desc.fullscreen; }
    bool PollEvent(TWindowEvent& out) override
    {
        // Without a posted quit, out is left untouched.
        if (!Window_TakePostedQuit()) return false;
        out = TWindowEvent{};
        out.kind = TWindowEvent::Quit;
        return true;
    }
    void* NativeHandle() const override { return nullptr; }
    std::string DriverName() const override { return "null"; }
    void GetPosition(int& x, int& y) const override
    {
        x = m_x;
        y = m_y;
    }
    void SetPosition(int x, int y) override
    {
        m_x = x;
        m_y = y;
    }
    void Minimize() override
    {
        m_minimized = true;
        m_focused = false;
    }
    // Does not give back the focus that Minimize took; that needs a Focus call.
    void Restore() override { m_minimized = false; }
    bool IsMinimized() const override { return m_minimized; }
    // The focus it was given: a Focus call gives it, iconifying or destroying takes it away.
    void Focus() override { m_focused = m_created && !m_desc.hidden; }
    bool HasKeyboardFocus() const override { return m_focused; }

private:
    TWindowDesc m_desc;
    bool m_created = false;
    int m_x = 0, m_y = 0;
    bool m_minimized = false;
    bool m_focused = false;
};

}  // namespace

std::unique_ptr<IWindow> NullWindow_Open()
{
    return std::make_unique<NullWindow>();
}
