// The foods an allergies text may name beside the allergen families: fruit, vegetables, pulses
// and the like. A food named is kept out of the plan as a word of its own, searched in the four
// languages, since an activity is read in the interface language and in French. Words follow
// the families' writing (see allergenes.ts): accents as typed, "*" for the starts, ends or
// insides of the compound words of German. The first word of each language is the food's name.
//
// A group ("agrumes", "fruits rouges") also keeps out the foods it gathers.

export interface Aliment {
  id: string;
  noms: Readonly<Record<'fr' | 'en' | 'es' | 'de', readonly string[]>>;
  /** The foods a group gathers, kept out with it. */
  groupe?: readonly string[];
}

/** One line per food: id, then the French, English, Spanish and German words, "|" between words. */
const LIGNES: ReadonlyArray<readonly [string, string, string, string, string, string?]> = [
  ['fraise', 'fraise|fraisier', 'strawberry|strawberries', 'fresa|fresón|frutilla', 'Erdbeere|Erdbeeren|*erdbeer*'],
  ['framboise', 'framboise|framboisier', 'raspberry|raspberries', 'frambuesa', '*himbeer*'],
  ['cerise', 'cerise|cerisier|griotte', 'cherry|cherries', 'cereza|cerezo|guinda', 'Kirsche|Kirschen|*kirsch*'],
  ['groseille', 'groseille|cassis', 'currant|redcurrant|blackcurrant|gooseberry|gooseberries', 'grosella', '*johannisbeer*|*stachelbeer*'],
  ['myrtille', 'myrtille|bleuet', 'blueberry|blueberries|bilberry|bilberries', 'arándano', '*heidelbeer*|*blaubeer*'],
  ['mure', 'mûre|mûrier', 'blackberry|blackberries|mulberry|mulberries', 'mora|zarzamora', '*brombeer*|*maulbeer*'],
  ['banane', 'banane|bananier', 'banana', 'banana|plátano|banano', '*banane*|*bananen*'],
  ['kiwi', 'kiwi', 'kiwi|kiwifruit', 'kiwi', '*kiwi*'],
  ['pomme', 'pomme|pommier|compote', 'apple|applesauce', 'manzana|manzano', '*apfel*|*äpfel*'],
  ['poire', 'poire|poirier', 'pear', 'pera|peral', 'Birne|Birnen|*birnen*'],
  ['peche', 'pêche|brugnon|nectarine', 'peach|peaches|nectarine', 'melocotón|melocotones|durazno|nectarina', 'Pfirsich*|*pfirsich|Nektarine*'],
  ['abricot', 'abricot', 'apricot', 'albaricoque|damasco|chabacano', '*aprikose*'],
  ['prune', 'prune|pruneau|mirabelle|quetsche', 'plum|prune', 'ciruela', '*pflaume*|*zwetschge*|*mirabelle*'],
  ['raisin', 'raisin|vigne', 'grape|raisin|sultana', 'uva|uva pasa|uvas pasas', 'Traube|Trauben|*weintraube*|*rosine*'],
  ['ananas', 'ananas', 'pineapple', 'piña|ananá', '*ananas*'],
  ['mangue', 'mangue', 'mango|mangoes', 'mango', '*mango*'],
  ['melon', 'melon|pastèque', 'melon|watermelon|cantaloupe', 'melón|melones|sandía', '*melone*'],
  ['citron', 'citron|citronnade', 'lemon|lemonade', 'limón|limones|limonada', '*zitrone*'],
  ['citron_vert', 'citron vert|lime', 'lime', 'lima', '*limette*'],
  ['orange', 'orange', 'orange', 'naranja', 'Orange|Orangen|*orangen*|*apfelsine*'],
  ['mandarine', 'mandarine|clémentine', 'mandarin|tangerine|clementine|satsuma', 'mandarina|clementina', '*mandarine*|*klementine*|*clementine*'],
  ['pamplemousse', 'pamplemousse|pomelo', 'grapefruit', 'pomelo|toronja', '*grapefruit*|*pampelmuse*'],
  ['agrumes', 'agrume', 'citrus|citrus fruit', 'cítrico|cítricos', '*zitrus*', 'citron|citron_vert|orange|mandarine|pamplemousse'],
  ['fruits_rouges', 'fruits rouges|fruit rouge|baie', 'berry|berries|red fruit', 'frutos rojos|fruto rojo|baya|frutos del bosque', 'Beeren|*beeren|Beerenobst', 'fraise|framboise|cerise|groseille|myrtille|mure'],
  ['fruits_exotiques', 'fruits exotiques|fruit exotique', 'exotic fruit|tropical fruit', 'frutas tropicales|fruta tropical|frutas exóticas|fruta exótica', '*exotische früchte*|*tropenfrücht*|*südfrücht*', 'banane|kiwi|ananas|mangue|papaye|litchi|fruit_passion'],
  ['papaye', 'papaye', 'papaya', 'papaya', '*papaya*'],
  ['litchi', 'litchi|lychee', 'lychee|litchi', 'lichi', '*litschi*'],
  ['fruit_passion', 'fruit de la passion|maracuja', 'passion fruit', 'maracuyá|fruta de la pasión', '*maracuja*|*passionsfrucht*'],
  ['figue', 'figue|figuier', 'fig', 'higo|higuera', 'Feige|Feigen|*feigen*'],
  ['datte', 'datte', 'date palm|dates', 'dátil', 'Dattel|Datteln|*dattel*'],
  ['noix_de_coco', 'noix de coco|coco', 'coconut', 'coco', '*kokos*'],
  ['avocat', 'avocat', 'avocado|avocadoes', 'aguacate|palta', '*avocado*'],
  ['tomate', 'tomate|tomatier', 'tomato|tomatoes', 'tomate|jitomate', '*tomate*|*tomaten*'],
  ['carotte', 'carotte', 'carrot', 'zanahoria', '*karotte*|*möhre*|*mohrrübe*'],
  ['celeri', 'céleri|celeri', 'celery|celeriac', 'apio', '*sellerie*'],
  ['pomme_de_terre', 'pomme de terre|patate', 'potato|potatoes', 'patata|papa', '*kartoffel*'],
  ['courge', 'courge|courgette|citrouille|potiron|butternut', 'squash|pumpkin|courgette|zucchini', 'calabaza|calabacín|zapallo', '*kürbis*|*zucchini*'],
  ['epinard', 'épinard', 'spinach', 'espinaca', '*spinat*'],
  ['poivron', 'poivron|piment', 'pepper|bell pepper|chili|chilli', 'pimiento|chile|guindilla', '*paprika*|*chili*|*peperoni*'],
  ['aubergine', 'aubergine', 'aubergine|eggplant', 'berenjena', '*aubergine*'],
  ['oignon', 'oignon|échalote|ail', 'onion|shallot|garlic', 'cebolla|chalota|ajo', '*zwiebel*|*schalotte*|*knoblauch*'],
  ['radis', 'radis', 'radish|radishes', 'rábano|rabanito', '*radieschen*|*rettich*'],
  ['petit_pois', 'petit pois|petits pois', 'pea|peas', 'guisante|arveja|chícharo', 'Erbse|Erbsen|*erbsen*'],
  ['haricot', 'haricot|flageolet', 'bean|beans', 'judía|alubia|frijol|habichuela|poroto', '*bohne*|*bohnen*'],
  ['lentille', 'lentille', 'lentil', 'lenteja', '*linse*|*linsen*'],
  ['pois_chiche', 'pois chiche|houmous|hoummous', 'chickpea|chick pea|hummus', 'garbanzo|hummus', '*kichererbse*|*hummus*'],
  ['legumineuses', 'légumineuse|légume sec|légumes secs', 'legume|pulse|pulses', 'legumbre', '*hülsenfrücht*|*hülsenfrucht*', 'petit_pois|haricot|lentille|pois_chiche|lupin'],
  ['lupin', 'lupin', 'lupin|lupine', 'altramuz|lupino', '*lupine*|*lupinen*'],
  // "Mais" alone is not listed: folded, it is the French "mais" (but).
  ['mais', 'maïs|polenta|pop-corn|popcorn', 'corn|maize|sweetcorn|popcorn|cornflour|cornstarch', 'maíz|palomitas|polenta', 'Maiskolben|Maiskorn|Maiskörner|Maismehl|Maisstärke|Maisgrieß|*popcorn*|*polenta*'],
  ['riz', 'riz', 'rice', 'arroz', 'Reis|Reiskorn|Reiskörner|Milchreis|Puffreis|Reiswaffel*|Reismehl'],
  ['sarrasin', 'sarrasin|blé noir', 'buckwheat', 'alforfón|trigo sarraceno', '*buchweizen*'],
  ['chocolat', 'chocolat|cacao', 'chocolate|cocoa', 'chocolate|cacao', '*schokolade*|*kakao*'],
  ['miel', 'miel', 'honey', 'miel', '*honig*'],
  ['vanille', 'vanille', 'vanilla', 'vainilla', '*vanille*'],
  ['cannelle', 'cannelle', 'cinnamon', 'canela', '*zimt*'],
  ['menthe', 'menthe', 'mint|peppermint', 'menta|hierbabuena', '*minze*'],
  ['gelatine', 'gélatine', 'gelatin|gelatine', 'gelatina', '*gelatine*'],
  ['viande', 'viande|porc|boeuf|poulet|volaille|agneau', 'meat|pork|beef|chicken|poultry|lamb', 'carne|cerdo|ternera|pollo|cordero', '*fleisch*|Hähnchen*|Hühnchen*|Huhn|Schwein|Rind|Lamm'],
  ['colorant', 'colorant alimentaire|colorants alimentaires', 'food colouring|food coloring|food dye', 'colorante alimentario|colorantes alimentarios', '*lebensmittelfarbe*'],
];

function mots(liste: string): string[] {
  return liste.split('|').map((mot) => mot.trim()).filter((mot) => mot !== '');
}

export const ALIMENTS: readonly Aliment[] = LIGNES.map(([id, fr, en, es, de, groupe]) => ({
  id,
  noms: { fr: mots(fr), en: mots(en), es: mots(es), de: mots(de) },
  ...(groupe ? { groupe: mots(groupe) } : {}),
}));

export const ALIMENTS_PAR_ID: ReadonlyMap<string, Aliment> = new Map(ALIMENTS.map((aliment) => [aliment.id, aliment]));

/** Every word of the food, in the four languages. */
export function motsDeLAliment(aliment: Aliment): string[] {
  return [...aliment.noms.fr, ...aliment.noms.en, ...aliment.noms.es, ...aliment.noms.de];
}

/** The words an activity must not hold for that food: its own, and those of the foods it gathers. */
export function motsEcartes(aliment: Aliment): string[] {
  const membres = (aliment.groupe ?? []).flatMap((id) => {
    const membre = ALIMENTS_PAR_ID.get(id);
    return membre ? motsDeLAliment(membre) : [];
  });
  return [...motsDeLAliment(aliment), ...membres];
}

/** The food's name in a language, French when that language has none; stars left out. */
export function nomDeLAliment(aliment: Aliment, langue: string): string {
  const code = langue.slice(0, 2).toLowerCase() as keyof Aliment['noms'];
  const nom = (aliment.noms[code] ?? aliment.noms.fr)[0] ?? aliment.id;
  return nom.replace(/\*/g, '');
}
