using System;
using System.Text;

namespace Topten
{
    // The byte texts the calls take and give.
    static class Text
    {
        static readonly Encoding Utf8 = new UTF8Encoding(false, true);

        // A string as NUL-terminated UTF-8. A string that cannot be UTF-8 (a
        // lone surrogate) is refused here rather than sent with a stand-in.
        public static byte[] Utf8Z(string text, string parameter)
        {
            if (text == null) throw new ArgumentNullException(parameter);
            if (text.IndexOf('\0') >= 0)
                throw new ArgumentException("The text holds a 0 character.", parameter);
            byte[] bytes;
            try
            {
                bytes = Utf8.GetBytes(text);
            }
            catch (EncoderFallbackException)
            {
                throw new ArgumentException("The text is not valid Unicode.", parameter);
            }
            Array.Resize(ref bytes, bytes.Length + 1);
            return bytes;
        }

        // Bytes up to the first 0 byte (or all of them).
        public static byte[] UpToNul(byte[] bytes)
        {
            int end = Array.IndexOf(bytes, (byte)0);
            if (end < 0) end = bytes.Length;
            byte[] text = new byte[end];
            Array.Copy(bytes, text, end);
            return text;
        }

        // A NUL-terminated UTF-8 text; bytes that are not UTF-8 show as U+FFFD.
        public static string FromUtf8(byte[] bytes)
        {
            int end = Array.IndexOf(bytes, (byte)0);
            return Encoding.UTF8.GetString(bytes, 0, end < 0 ? bytes.Length : end);
        }

        // Bytes with a 0 byte after them.
        public static byte[] WithNul(byte[] bytes)
        {
            byte[] text = new byte[bytes.Length + 1];
            Array.Copy(bytes, text, bytes.Length);
            return text;
        }
    }
}
