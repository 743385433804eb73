#include "driver/xps/filter/filters/watermark/composition/attribute_text.h"

CWideBuffer EscapeAttributeValue(LPCWSTR text) {
  CWideBuffer escaped;
  escaped.Assign(text);
  // The ampersand first, so that the ampersands written by the later
  // replacements are not escaped again.
  escaped.ReplaceAll(u"&", u"&amp;");
  escaped.ReplaceAll(u"<", u"&lt;");
  escaped.ReplaceAll(u">", u"&gt;");
  escaped.ReplaceAll(u"\"", u"&quot;");
  escaped.ReplaceAll(u"\t", u"&#9;");
  escaped.ReplaceAll(u"\n", u"&#10;");
  escaped.ReplaceAll(u"\r", u"&#13;");
  return escaped;
}
