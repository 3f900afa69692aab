/* The least a whole run can cost: the same dialogue in C on bare read and
   write calls, with double arithmetic and a plain fixed-point field. The
   whole-run benchmark measures sphere against this program. */

#include <unistd.h>

static char out[128];
static int fill;

static void put(const char *text)
{
    while (*text)
        out[fill++] = *text++;
}

/* A value in a field of at least seven characters with two decimals. */
static void put_field(double value)
{
    char digits[32];
    int count = 0, width;
    int negative = value < 0;
    unsigned long long cents = (unsigned long long)((negative ? -value : value) * 100 + 0.5);

    do {
        digits[count++] = (char)('0' + cents % 10);
        cents /= 10;
        if (count == 2)
            digits[count++] = '.';
    } while (cents || count < 4);
    if (negative)
        digits[count++] = '-';
    for (width = count; width < 7; ++width)
        out[fill++] = ' ';
    while (count)
        out[fill++] = digits[--count];
}

/* Reads until a line end or the end of input; returns the bytes held. */
static int read_line(char *line, int size)
{
    int length = 0;
    long count;

    while (length < size && (count = read(0, line + length, (size_t)(size - length))) > 0) {
        length += (int)count;
        if (line[length - 1] == '\n')
            break;
    }
    return length;
}

int main(void)
{
    char line[128];
    int length, i = 0;
    double radius = 0, scale = 1;

    put("zadejte r:");
    length = read_line(line, sizeof line);
    while (i < length && line[i] == ' ')
        ++i;
    for (; i < length && line[i] >= '0' && line[i] <= '9'; ++i)
        radius = radius * 10 + (line[i] - '0');
    if (i < length && line[i] == '.')
        for (++i; i < length && line[i] >= '0' && line[i] <= '9'; ++i)
            radius += (line[i] - '0') * (scale /= 10);

    put("polomer:");
    put_field(radius);
    put("\r\nobjem je:");
    put_field(4.0 / 3.0 * 3.14159265358979323846 * radius * radius * radius);
    put("\r\npovrch je");
    put_field(4.0 * 3.14159265358979323846 * radius * radius);
    put("\r\n");
    read_line(line, sizeof line);
    return write(1, out, (size_t)fill) == fill ? 0 : 1;
}
