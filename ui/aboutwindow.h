#pragma once

#include <QWidget>

class QGroupBox;
class QLabel;

namespace vantora {

class LinkLabel;

// Window 2: the information window, built on each opening and destroyed on
// closing (Escape, F1 or its close button).
class AboutWindow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AboutWindow)

public:
    static constexpr int WindowWidth = 500;
    static constexpr int WindowHeight = 406;

    explicit AboutWindow(QWidget* parent = nullptr);
    ~AboutWindow() override;

    // Sets the texts that come from the texts table again.
    void Relabel();

    LinkLabel* HelpLink() const { return m_helpLink; }
    LinkLabel* DonationLink() const { return m_donationLink; }

    // The bare host name of a web address, as the links show it.
    static QString HostOf(const char* url);

signals:
    void cycleLanguageRequested();

private:
    QLabel* m_title = nullptr;
    QLabel* m_aboutText = nullptr;
    QLabel* m_licenseText = nullptr;
    QLabel* m_hotkeys1 = nullptr;
    QLabel* m_hotkeys2 = nullptr;
    QLabel* m_donateLabel = nullptr;
    LinkLabel* m_helpLink = nullptr;
    LinkLabel* m_donationLink = nullptr;
    QGroupBox* m_informationFrame = nullptr;
    QGroupBox* m_licenseFrame = nullptr;
};

} // namespace vantora
