INVENTION_CLASS
AddInvention Idea idea.inv
