// The e-mail settings propose the childminder's name as the sender's. Her profile is a record a
// floor above e-mail, so the boot hands its loader in; until then there is no name to propose.
export interface SenderNames {
  prenom: string;
  nom: string;
}

let loadNames: () => Promise<SenderNames> = async () => ({ prenom: '', nom: '' });

export function setSenderNamesLoader(load: () => Promise<SenderNames>): void {
  loadNames = load;
}

export function loadSenderNames(): Promise<SenderNames> {
  return loadNames();
}
