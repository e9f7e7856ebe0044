#include "raster/CurveFlattening.h"

#include <cmath>

namespace ramelo::raster {

void flattenAdaptive(QPointF a, QPointF b, QPointF c, QPointF d, double flatness,
                     std::vector<QPointF>& out) {
    struct Piece {
        QPointF p[4];
        int depth;
    };
    Piece stack[12];
    int top = 0;
    stack[0] = Piece{{a, b, c, d}, 9};
    while (top >= 0) {
        Piece& q = stack[top];
        const QPointF& p0 = q.p[0];
        const double cx = q.p[3].x() - p0.x();
        const double cy = q.p[3].y() - p0.y();
        double len = std::fabs(cx) + std::fabs(cy);
        double off;
        if (len > 1.0) {
            off = std::fabs(cx * (p0.y() - q.p[1].y()) - cy * (p0.x() - q.p[1].x())) +
                  std::fabs(cx * (p0.y() - q.p[2].y()) - cy * (p0.x() - q.p[2].x()));
        } else {
            off = std::fabs(p0.x() - q.p[1].x()) + std::fabs(p0.y() - q.p[1].y()) +
                  std::fabs(p0.x() - q.p[2].x()) + std::fabs(p0.y() - q.p[2].y());
            len = 1.0;
        }
        if (off < flatness * len || q.depth == 0) {
            out.push_back(q.p[3]);
            --top;
            continue;
        }
        // de Casteljau halves: the first half goes on top, the second stays below it
        const QPointF ab = (q.p[0] + q.p[1]) / 2, bc = (q.p[1] + q.p[2]) / 2,
                      cd = (q.p[2] + q.p[3]) / 2;
        const QPointF abc = (ab + bc) / 2, bcd = (bc + cd) / 2;
        const QPointF mid = (abc + bcd) / 2;
        const int depth = q.depth - 1;
        Piece first{{q.p[0], ab, abc, mid}, depth};
        q = Piece{{mid, bcd, cd, q.p[3]}, depth};
        stack[++top] = first;
    }
}

}  // namespace ramelo::raster
