// The product's picture: three toy cubes in isometric view, the upper one bearing the
// initial "M". Plain data so that the component and the icon files draw the same thing.

export const LOGO_VIEWBOX = '-607 -659 1214 1168';
export const LOGO_STROKE_WIDTH = 14;

const EDGE = 330;
const DX = Math.round(EDGE * Math.cos(Math.PI / 6) * 100) / 100; // 285.79
const DY = EDGE / 2;

interface Cube {
  x: number; // back vertex of the top face
  y: number;
  left: string;
  right: string;
  top: string;
  outline: string;
}

export interface LogoPolygon {
  points: string;
  fill: string;
  stroke: string;
}

function faces(c: Cube): LogoPolygon[] {
  const p = (pts: Array<[number, number]>) => pts.map(([x, y]) => `${x},${y}`).join(' ');
  const { x, y } = c;
  return [
    { fill: c.top, stroke: c.outline, points: p([[x, y], [x + DX, y + DY], [x, y + 2 * DY], [x - DX, y + DY]]) },
    { fill: c.left, stroke: c.outline, points: p([[x - DX, y + DY], [x, y + 2 * DY], [x, y + 2 * DY + EDGE], [x - DX, y + DY + EDGE]]) },
    { fill: c.right, stroke: c.outline, points: p([[x, y + 2 * DY], [x + DX, y + DY], [x + DX, y + DY + EDGE], [x, y + 2 * DY + EDGE]]) },
  ];
}

const BOTTOM_Y = -240;
const GAP = 4;

/** Drawn in this order: the bottom pair, then the upper cube over the seam between them. */
export const LOGO_POLYGONS: LogoPolygon[] = [
  ...faces({ x: -DX - GAP, y: BOTTOM_Y, left: '#A8D2C8', right: '#96C2B5', top: '#A8D1C7', outline: '#CB9B84' }),
  ...faces({ x: DX + GAP, y: BOTTOM_Y, left: '#C7E2D3', right: '#A5CFBB', top: '#C9E1D3', outline: '#90B7A5' }),
  ...faces({ x: 0, y: BOTTOM_Y - EDGE, left: '#F1B4A2', right: '#F0D1B4', top: '#F9D5C7', outline: '#CB9B84' }),
];

/** Maps the upper cube's right face onto a flat EDGE × EDGE square (skewed by the view). */
export const LOGO_LETTER_TRANSFORM = `matrix(${DX / EDGE} ${-DY / EDGE} 0 1 0 ${BOTTOM_Y - EDGE + 2 * DY})`;

export const LOGO_LETTER = {
  ink: '#B88F6F',
  counter: '#F0D1B4',
  frame: { x: 50, y: 50, size: 230, radius: 36 },
  /** The letter M, in the face's flat coordinates. */
  path: 'M95 235 V95 H130 L165 160 L200 95 H235 V235 H205 V150 L172 210 H158 L125 150 V235 Z',
};
