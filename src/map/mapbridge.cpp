// SPDX-License-Identifier: GPL-3.0-or-later
#include "map/mapbridge.h"

#include <QFile>

#include "core/trace.h"

QString MakeBridgeReply(const QVariant& result) {
  if (!result.isValid() || result.isNull()) return QStringLiteral("DONE");
  switch (result.typeId()) {
    case QMetaType::Bool:
      return result.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
      return result.toString();
    case QMetaType::Double:
    case QMetaType::Float:
      // QString::number ignores the process locale.
      return QString::number(result.toDouble(), 'f', 6);
    case QMetaType::QString: {
      QString text = result.toString();
      if (text.size() > 1023) {
        qsizetype cut = 1023;
        // A high surrogate as unit 1023 has its other half beyond the cut, so the cut moves to
        // 1022 and the pair is dropped whole.
        if (text.at(cut - 1).isHighSurrogate()) --cut;
        text.truncate(cut);
      }
      return text;
    }
    default:
      return QString();
  }
}

// BuildDocumentScript pastes names between single quotes without escaping, so a quote or backslash
// must not pass here.
bool IsBridgeFunctionName(const QString& name) {
  if (name.isEmpty() || name.size() > 64) return false;
  for (qsizetype i = 0; i < name.size(); ++i) {
    char16_t c = name.at(i).unicode();
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
    bool digit = c >= '0' && c <= '9';
    if (!letter && !(digit && i > 0)) return false;
  }
  return true;
}

CMapBridge::CMapBridge(QObject* parent) : QObject(parent) {}

bool CMapBridge::RegisterFunction(const QString& name, HostFunction fn) {
  if (!IsBridgeFunctionName(name) || !fn) return false;
  m_functions[name] = std::move(fn);
  return true;
}

QString CMapBridge::BuildDocumentScript() const {
  QFile channelJs(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  QString channelCode;
  if (channelJs.open(QIODevice::ReadOnly)) {
    channelCode = QString::fromUtf8(channelJs.readAll());
  } else {
    TRACE("map bridge: qwebchannel.js is missing from the resources\n");
  }
  // The channel connects asynchronously; a call made before it is up waits for it.
  QString script =
      QStringLiteral(
          "(function(){\n%1\n"
          "if(typeof qt==='undefined'||!qt.webChannelTransport)return;\n"
          "var host=new Promise(function(ok){new QWebChannel(qt.webChannelTransport,"
          "function(ch){ok(ch.objects.tarvikHost);});});\n"
          "function def(name){window[name]=function(){var a=Array.prototype.slice.call(arguments);"
          "return host.then(function(h){return new "
          "Promise(function(ok){h.call(name,a,ok);});});};}\n")
          .arg(channelCode);
  // Still inside the function that returns early without a channel transport, so such a page gets
  // none of these globals.
  for (const auto& entry : m_functions) script += QStringLiteral("def('%1');\n").arg(entry.first);
  script += QStringLiteral("})();\n");
  // Placed after the closed function, so these are page globals even without a transport; both
  // helpers work only when CefjsCallFunction is registered.
  script += QStringLiteral("var hMsgWnd = %1\n").arg(kMsgWnd);
  script += QStringLiteral(
      "function jsAlert(text){return CefjsCallFunction(hMsgWnd,\"CefjsMessageBox\", text);}\n"
      "function jsCallFn(name, content){CefjsCallFunction(hMsgWnd, name, content);}\n");
  return script;
}

QString CMapBridge::call(const QString& name, const QVariantList& args) {
  // The gate comes before the lookup, so a refused call answers an empty text even for an unknown
  // name.
  if (m_gate && !m_gate()) {
    TRACE("map bridge: call of %s from a page that is not a map page refused\n",
          name.left(64).toUtf8().constData());
    return QString();
  }
  auto it = m_functions.find(name);
  if (it == m_functions.end()) return QStringLiteral("DONE");
  return MakeBridgeReply(it->second(args));
}
