// The script is bytes: the editor shows byte b as the character U+00b, as the
// window's text view does, and line breaks are written as CR LF.

export const NOT_A_SINGLE_BYTE = "Error: TEXT data holds a character that is not a single byte.";

// Bytes -> text, one character per byte. CR LF, a lone CR and a lone LF all
// stay in the text as they are; the editor takes each as one line break.
export function bytesToText(bytes) {
  let text = "";
  for (let at = 0; at < bytes.length; at += 0x2000) {
    text += String.fromCharCode.apply(null, bytes.subarray(at, at + 0x2000));
  }
  return text;
}

// Text -> bytes: each line break (CR LF, CR or LF) becomes CR LF, every other
// character of code up to 0xFF becomes that byte. Returns null when the text
// holds a character above 0xFF, which no single byte stands for.
export function textToBytes(text) {
  const bytes = new Uint8Array(text.length * 2);
  let size = 0;
  for (let i = 0; i < text.length; ++i) {
    const code = text.charCodeAt(i);
    if (code === 0x0d || code === 0x0a) {
      if (code === 0x0d && text.charCodeAt(i + 1) === 0x0a) ++i;
      bytes[size++] = 0x0d;
      bytes[size++] = 0x0a;
    } else if (code <= 0xff) {
      bytes[size++] = code;
    } else {
      return null;
    }
  }
  return bytes.slice(0, size);
}

// A Log line as the core wrote it: UTF-8 when it reads as UTF-8 (file names),
// else one character per byte.
export function logLineText(bytes) {
  try {
    return new TextDecoder("utf-8", { fatal: true }).decode(bytes);
  } catch {
    return bytesToText(bytes);
  }
}
