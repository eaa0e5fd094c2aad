// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/nextrecording.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "core/trace.h"
#include "widgets/customevents.h"

namespace {

// A surface the engine draws into. Qt neither paints it nor clears it: when it comes up over
// the other one, the screen keeps what it showed (the last picture of the recording before)
// until the engine draws the next one, instead of a dark fill in between. Pointer input goes
// to the picture's window beneath, as on the engine's own windows.
class CSurface : public QWidget {
 public:
  explicit CSurface(QWidget* host) : QWidget(host) {
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_PaintOnScreen);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAutoFillBackground(false);
    setGeometry(host->rect());
  }
  QPaintEngine* paintEngine() const override { return nullptr; }

 protected:
  void paintEvent(QPaintEvent*) override {}
};

}  // namespace

CNextRecording::CNextRecording() : m_adapter(*this, m_llSeekTarget, m_bOpening) {}

CNextRecording::~CNextRecording() { ReleaseEngine(); }

void CNextRecording::SetHost(QWidget* host) {
  if (!host || m_host == host) return;
  m_host = host;
  host->installEventFilter(this);
  for (auto& surface : m_surfaces) {
    surface = new CSurface(host);
    surface->hide();
    // Qt may leave the native window of this child without a parent window; it would then be
    // listed among the program's own windows (screen readers see them): it gets its parent's.
    if (QWindow* window = surface->windowHandle(); window && !window->parent())
      window->setParent(host->windowHandle());
  }
}

bool CNextRecording::eventFilter(QObject* watched, QEvent* event) {
  // The surfaces cover the picture's window whatever size the host gives it.
  if (watched == m_host && event->type() == QEvent::Resize)
    for (const auto& surface : m_surfaces)
      if (surface) surface->setGeometry(m_host->rect());
  return QObject::eventFilter(watched, event);
}

std::uintptr_t CNextRecording::CurrentSurface() {
  QWidget* surface = Surface(m_iCurrent);
  if (!surface) return 0;
  surface->show();
  surface->raise();
  return static_cast<std::uintptr_t>(surface->winId());
}

void CNextRecording::HideSurfaces() {
  for (const auto& surface : m_surfaces)
    if (surface) surface->hide();
}

void CNextRecording::Prepare(const tarvik::CVlcWrap& engine, const std::string& path) {
  QWidget* surface = Surface(1 - m_iCurrent);
  if (!surface || m_state == State::Failed) return;
  if (!m_spare) {
    m_spare = std::make_unique<tarvik::CVlcWrap>(engine, std::vector<std::string>{});
    if (!m_spare->IsLoaded()) {
      TRACE("next recording: no second engine player; recordings change as before\n");
      m_state = State::Failed;
      return;
    }
    m_spare->AttachEvents(&tarvik::CVlcEventAdapter::OnVlcEvent, &m_adapter);
  }
  ++m_uSerial;
  m_strPath = path;
  m_state = State::Opening;
  // Beneath the shown surface: what the second player draws is not seen until the switch.
  surface->show();
  surface->lower();
  m_spare->SetHwnd(static_cast<std::uintptr_t>(surface->winId()));
  m_spare->SetMute(1);
  m_spare->Open(path);
  m_spare->Play();
}

bool CNextRecording::IsReadyFor(const std::string& path) const {
  return m_state == State::Ready && m_spare && path == m_strPath &&
         m_spare->GetState() == libvlc_Paused;
}

void CNextRecording::SwitchTo(std::unique_ptr<tarvik::CVlcWrap>& player) {
  if (!m_spare || !player) return;
  // The sound as the user set it on the player that ended (the engine says -1 while it has
  // no sound output; the prepared one then keeps the full volume it was created with).
  if (const int volume = player->GetVolume(); volume >= 0) m_spare->SetVolume(volume / 2);
  m_spare->SetMute(player->GetMute());
  // Each player's events go to the owner of its new role.
  const libvlc_callback_t callback = player->GetEventCallback();
  void* const userData = player->GetEventUserData();
  player->DetachEvents();
  m_spare->DetachEvents();
  m_spare->AttachEvents(callback, userData);
  m_iCurrent = 1 - m_iCurrent;
  if (QWidget* shown = Surface(m_iCurrent)) shown->raise();
  std::swap(player, m_spare);
  m_spare->AttachEvents(&tarvik::CVlcEventAdapter::OnVlcEvent, &m_adapter);
  ++m_uSerial;
  m_state = State::Idle;
  m_strPath.clear();
  // The ended player is stopped once the switch is on screen; its surface lies beneath.
  QTimer::singleShot(0, this, [this, serial = m_uSerial.load()] {
    if (m_spare && serial == m_uSerial.load()) m_spare->Stop();
  });
}

void CNextRecording::Cancel() {
  if (m_state == State::Failed) return;
  ++m_uSerial;
  if (m_state != State::Idle && m_spare) m_spare->Stop();
  m_state = State::Idle;
  m_strPath.clear();
}

void CNextRecording::ReleaseEngine() {
  ++m_uSerial;
  m_spare.reset();
  if (m_state != State::Failed) m_state = State::Idle;
  m_strPath.clear();
}

void CNextRecording::PostPlayerMessage(uint32_t msg, uint64_t wParam) {
  QCoreApplication::postEvent(this,
                              new CTarvikEvent(static_cast<int>(msg), static_cast<intptr_t>(wParam),
                                               static_cast<intptr_t>(m_uSerial.load())));
}

bool CNextRecording::event(QEvent* e) {
  const int type = static_cast<int>(e->type());
  if (type < kFirstEngineMessage || type > kLastEngineMessage) return QObject::event(e);
  const auto* te = static_cast<CTarvikEvent*>(e);
  if (static_cast<uint32_t>(te->lParam()) != m_uSerial.load()) return true;  // an earlier one
  if (type == WM_PLAYER_STATE) OnSpareState(static_cast<int>(te->wParam()));
  if (type == WM_PLAYER_ERROR) {
    TRACE("next recording: %s cannot be prepared\n", m_strPath.c_str());
    Cancel();
  }
  return true;
}

void CNextRecording::OnSpareState(int state) {
  if (state != libvlc_Playing || m_state != State::Opening || !m_spare) return;
  // libvlc ignores a pause while the media opens; its first "playing" takes it. The seek back
  // to the start draws the first picture there, paused, and the switch goes on from it.
  m_spare->Pause();
  m_spare->SetTime(0);
  m_state = State::Ready;
}
