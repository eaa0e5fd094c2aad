// SPDX-License-Identifier: GPL-3.0-or-later
// The page-to-host bridge: page script calls a host function by name and gets a Promise of the
// host's answer text. The host side is one object on a QWebChannel; a document-creation script
// defines every registered function as a page global before any page script runs.
#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <map>

// A host function: the call's arguments in, a result out (an invalid QVariant for "none").
using HostFunction = std::function<QVariant(const QVariantList& args)>;

// The answer text for a host function's result: none "DONE", a boolean "true" or "false", an
// integer in decimal, a floating-point value with six decimals and a "." point, a text as it
// is (at most 1023 UTF-16 units, never ending inside a surrogate pair), anything else empty.
QString MakeBridgeReply(const QVariant& result);

// Whether name can be a page global: a plain JavaScript identifier of ASCII letters, digits, "_"
// and "$" not starting with a digit, at most 64 characters.
bool IsBridgeFunctionName(const QString& name);

class CMapBridge : public QObject {
  Q_OBJECT

 public:
  // The number the page's "var hMsgWnd" holds: there is no window handle to pass on this
  // platform, and the page only hands the number back.
  static constexpr int kMsgWnd = 1;

  explicit CMapBridge(QObject* parent = nullptr);

  // False for a name that cannot be a page global. A name registered again replaces the
  // function. Takes effect in pages loaded afterwards (the definitions are made at document
  // creation).
  bool RegisterFunction(const QString& name, HostFunction fn);
  // Calls are answered only while gate holds (when set); otherwise they run nothing and answer
  // an empty text.
  void SetGate(std::function<bool()> gate) { m_gate = std::move(gate); }

  // The document-creation script: the QWebChannel client, one global per registered function,
  // then the definitions of hMsgWnd, jsAlert and jsCallFn.
  QString BuildDocumentScript() const;

  // Called from page script through the channel. A name that is not registered answers "DONE".
  Q_INVOKABLE QString call(const QString& name, const QVariantList& args);

 private:
  std::map<QString, HostFunction> m_functions;
  std::function<bool()> m_gate;
};
