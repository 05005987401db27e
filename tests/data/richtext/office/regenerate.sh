#!/bin/bash
# Writes the office documents of this folder again from writer.fodt with LibreOffice:
# its RTF, its default HTML, its XHTML, and the RTF it saves from a .docx of the same text.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
soffice --headless --convert-to rtf writer.fodt >/dev/null
soffice --headless --convert-to html writer.fodt >/dev/null
soffice --headless --convert-to "html:XHTML Writer File:UTF8" --outdir "$tmp" writer.fodt >/dev/null
mv "$tmp/writer.html" writer_xhtml.html
soffice --headless --convert-to docx --outdir "$tmp" writer.fodt >/dev/null
soffice --headless --convert-to rtf --outdir "$tmp" "$tmp/writer.docx" >/dev/null
mv "$tmp/writer.rtf" writer_from_docx.rtf
