#pragma once

#include "views/phoneaddressview.h"

#include <QImage>
#include <QStringList>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;

namespace vantora {

// The phone view's address: as text to type and as a QR code to scan, with a
// choice among the machine's addresses. Holds no state of the server.
class PhoneViewWindow final : public QWidget, public PhoneAddressView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PhoneViewWindow)

public:
    // `text` as a QR code with modules `scale` pixels wide, a null image when
    // it does not fit; made by the phone view module.
    using CodeMaker = std::function<QImage(const QString& text, int scale)>;

    explicit PhoneViewWindow(CodeMaker makeCode, QWidget* parent = nullptr);
    ~PhoneViewWindow() override;

    // The web addresses to choose from, the first one shown.
    void SetAddresses(const QStringList& urls);
    QString ShownAddress() const;
    QComboBox* AddressChoice() const { return m_choice; }
    // The code as shown, without scaling.
    const QImage& Code() const { return m_code; }
    void Relabel() override;

    void Present(const QStringList& urls) override;
    void Withdraw() override;

private:
    void ShowAddress(const QString& url);

    QLabel* m_intro = nullptr;
    QLabel* m_choiceLabel = nullptr;
    QComboBox* m_choice = nullptr;
    QLabel* m_address = nullptr;
    QLabel* m_codeLabel = nullptr;
    CodeMaker m_makeCode;
    QImage m_code;
};

} // namespace vantora
