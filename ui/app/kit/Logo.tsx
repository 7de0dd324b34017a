import type { SVGAttributes } from 'react';
import { LOGO_LETTER, LOGO_LETTER_TRANSFORM, LOGO_POLYGONS, LOGO_STROKE_WIDTH, LOGO_VIEWBOX } from './logoDrawing';

export interface LogoProps extends SVGAttributes<SVGSVGElement> {
  /** Pixels. */
  size?: number;
}

export function Logo({ size = 32, ...rest }: LogoProps) {
  const { frame } = LOGO_LETTER;
  return (
    <svg
      width={size}
      height={size}
      viewBox={LOGO_VIEWBOX}
      aria-hidden="true"
      focusable="false"
      strokeLinejoin="round"
      strokeWidth={LOGO_STROKE_WIDTH}
      {...rest}
    >
      {LOGO_POLYGONS.map((face, i) => (
        <polygon key={i} points={face.points} fill={face.fill} stroke={face.stroke} />
      ))}
      <g transform={LOGO_LETTER_TRANSFORM}>
        <rect
          x={frame.x}
          y={frame.y}
          width={frame.size}
          height={frame.size}
          rx={frame.radius}
          fill={LOGO_LETTER.counter}
          stroke={LOGO_LETTER.ink}
        />
        <path d={LOGO_LETTER.path} fill={LOGO_LETTER.ink} stroke={LOGO_LETTER.ink} />
      </g>
    </svg>
  );
}
