#pragma once
// A column of notice banners, touching, 10 pixels below the top. The host decides which notices exist
// and answers the clicks: setNotices() rebuilds every banner when the list differs from the shown one
// and does nothing when it is equal (banners keep their state); the stack is hidden while the list is
// empty. Closing a banner or pressing its action only reports the whole notice.
#include <QList>
#include <QWidget>

#include "Model/Notices/Notice.h"

class QVBoxLayout;

namespace orv {

class NoticeView;

class NoticeStackView : public QWidget {
    Q_OBJECT

public:
    explicit NoticeStackView(QWidget* parent = nullptr);

    const QList<Notice>& shown() const { return m_shown; }
    QList<NoticeView*> banners() const;
    void setNotices(const QList<Notice>& notices);

Q_SIGNALS:
    void dismissRequested(const Notice& notice);
    void actionRequested(const Notice& notice);

private:
    QVBoxLayout* m_layout = nullptr;
    QList<Notice> m_shown;
};

}  // namespace orv
